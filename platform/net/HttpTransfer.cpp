/*
 * Runs one HTTP or HTTPS request with libcurl, loaded at run time through dlopen, and streams the
 * reply to a sink. RunHttpTransfer configures an easy handle whose callbacks share a Transfer
 * record on its stack, then drives it through a multi handle. The loop polls the library's sockets
 * together with the caller's wake-up descriptor, stops at an overall deadline and, once connected,
 * at an idle timeout. The callbacks gather each header block, skip interim and followed-redirect
 * headers, and hand the final header and body pieces to the sink. They refuse the transfer by
 * returning 0 when the sink or the header limit says so.
 */
#include "platform/net/HttpTransfer.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/net/SocketErrors.h"
#include "platform/net/WakeUp.h"

namespace platform::net {
namespace {

using Clock = std::chrono::steady_clock;

// The library's entry points. It is opened when a transfer first asks for
// it, not with the program: it pulls in some thirty libraries of its own
// (secure transports, directory and name services), whose loading the
// game's start would otherwise pay for.
struct Library {
    // Each entry is looked up by its exported name in OpenLibrary; all of them stay null in g_Curl
    // unless StartLibrary succeeds.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_version_info) versionInfo = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_multi_strerror) multiStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// Only this file name is tried.
const char kLibraryFile[] = "libcurl.so.4";

std::once_flag g_StartOnce;
// True only when the library opened, started and reports SSL support.
bool g_Present = false;
Library g_Curl;
// Guards g_TrustFile, which tests may set while transfers copy it.
std::mutex g_TrustMutex;
std::string g_TrustFile;

template <class Entry>
bool Find(void* library, const char* name, Entry& entry)
{
    // A symbol that is not found leaves the entry null, which fails the whole open.
    entry = reinterpret_cast<Entry>(dlsym(library, name));
    return entry != nullptr;
}

// The library stays loaded for the rest of the process once opened.
bool OpenLibrary(Library& entries)
{
    void* library = dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
    // Every entry point must resolve, or the library counts as absent.
    return library && Find(library, "curl_global_init", entries.globalInit) &&
           Find(library, "curl_version_info", entries.versionInfo) &&
           Find(library, "curl_easy_init", entries.easyInit) &&
           Find(library, "curl_easy_cleanup", entries.easyCleanup) &&
           Find(library, "curl_easy_setopt", entries.easySetopt) &&
           Find(library, "curl_easy_getinfo", entries.easyGetinfo) &&
           Find(library, "curl_easy_strerror", entries.easyStrerror) &&
           Find(library, "curl_multi_init", entries.multiInit) &&
           Find(library, "curl_multi_cleanup", entries.multiCleanup) &&
           Find(library, "curl_multi_add_handle", entries.multiAddHandle) &&
           Find(library, "curl_multi_remove_handle", entries.multiRemoveHandle) &&
           Find(library, "curl_multi_perform", entries.multiPerform) &&
           Find(library, "curl_multi_poll", entries.multiPoll) &&
           Find(library, "curl_multi_info_read", entries.multiInfoRead) &&
           Find(library, "curl_multi_strerror", entries.multiStrerror) &&
           Find(library, "curl_slist_append", entries.slistAppend) &&
           Find(library, "curl_slist_free_all", entries.slistFreeAll);
}

void StartLibrary()
{
    // call_once runs the start at most once per process, even when several first transfers race. A
    // failed start is not retried and leaves g_Present false.
    std::call_once(g_StartOnce, [] {
        Library library;
        if (!OpenLibrary(library) || library.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
        const curl_version_info_data* info = library.versionInfo(CURLVERSION_NOW);
        // The entries are published only after curl_global_init succeeded, so g_Curl is either
        // complete or all null.
        g_Curl = library;
        // A library built without SSL counts as absent for every request, plain http included.
        g_Present = info && (info->features & CURL_VERSION_SSL);
    });
}

// What the callbacks of one transfer share with its loop.
struct Transfer {
    CURL* easy = nullptr;
    HttpTransferSink* sink = nullptr;
    // Limit on the bytes of one header block, checked as each line arrives.
    size_t maxHeader = 0;
    std::string block;  // the header block being read
    bool connected = false;
    bool headerDone = false;  // the final reply's header went to the sink
    bool refused = false;
    std::string refusal;
    // Moved forward by any sign of progress; the idle timeout runs from it.
    Clock::time_point lastActivity;
    curl_off_t downloaded = 0;
    curl_off_t uploaded = 0;
    // The connections' sockets, and the bytes they received so far (those
    // already closed included): any byte counts as activity, also one of a
    // header line or a chunk the library has not handed on yet.
    std::vector<curl_socket_t> sockets;
    uint64_t closedBytes = 0;
    uint64_t receivedBytes = 0;
};

uint64_t BytesReceivedBy(curl_socket_t socket)
{
    // Asks the kernel how many bytes the TCP connection received.
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return 0;
    return info.tcpi_bytes_received;
}

uint64_t BytesReceived(const Transfer& transfer)
{
    // Bytes of the closed connections plus those of the live ones; the loop compares this sum with
    // its last value to spot new data.
    uint64_t total = transfer.closedBytes;
    for (curl_socket_t socket : transfer.sockets) total += BytesReceivedBy(socket);
    return total;
}

int OnSocketMade(void* user, curl_socket_t socket, curlsocktype)
{
    // Called by the library for each new socket, so the loop can count what that socket receives.
    static_cast<Transfer*>(user)->sockets.push_back(socket);
    return CURL_SOCKOPT_OK;
}

int OnSocketClosing(void* user, curl_socket_t socket)
{
    Transfer& transfer = *static_cast<Transfer*>(user);
    const auto known = std::find(transfer.sockets.begin(), transfer.sockets.end(), socket);
    if (known != transfer.sockets.end()) {
        // The closing socket's bytes are banked before it is forgotten, so the total does not drop
        // when a connection ends.
        transfer.closedBytes += BytesReceivedBy(socket);
        transfer.sockets.erase(known);
    }
    // With this callback set, the library leaves closing the socket to it.
    return close(socket);
}

void MarkConnected(Transfer& transfer)
{
    transfer.lastActivity = Clock::now();
    // Every call refreshes the activity time, but only the first tells the sink about the
    // connection.
    if (transfer.connected) return;
    transfer.connected = true;
    transfer.sink->OnConnected();
}

int OnRequestReady(void* user, char*, char*, int, int)
{
    // The library calls this once a connection is ready and the request is about to be sent, and
    // that moment counts as connected.
    MarkConnected(*static_cast<Transfer*>(user));
    return CURL_PREREQFUNC_OK;
}

std::string HeaderTooLongReason(size_t limit)
{
    // A limit of 16384 gives "a header longer than 16 KiB"; the division rounds down.
    return "a header longer than " + std::to_string(limit / 1024) + " KiB";
}

bool HasField(const std::string& block, const char* lowerName)
{
    const size_t length = std::char_traits<char>::length(lowerName);
    // Matches the name case-insensitively at the start of each line after the first, so the status
    // line never matches; lowerName must already be lower case.
    for (size_t line = block.find('\n'); line != std::string::npos; line = block.find('\n', line + 1)) {
        size_t i = 0;
        while (i < length && line + 1 + i < block.size() &&
               std::tolower(static_cast<unsigned char>(block[line + 1 + i])) == lowerName[i])
            ++i;
        if (i == length) return true;
    }
    return false;
}

// A redirect the library follows itself rather than a reply to judge.
bool IsFollowedRedirect(long status, const std::string& block)
{
    // Only these codes with a Location field are swallowed as followed redirects. A 302 without
    // Location goes to the sink as the reply.
    const bool followed = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    return followed && HasField(block, "location:");
}

// Status line and fields, each ending with "\n", without the empty line.
std::string HeaderLines(const std::string& block)
{
    std::string lines;
    lines.reserve(block.size());
    for (size_t i = 0; i < block.size(); ++i) {
        // A CR followed by LF is dropped; a lone CR is kept.
        if (block[i] == '\r' && i + 1 < block.size() && block[i + 1] == '\n') continue;
        lines += block[i];
    }
    while (lines.size() >= 2 && lines[lines.size() - 1] == '\n' && lines[lines.size() - 2] == '\n') lines.pop_back();
    // A block that held nothing but the empty line comes back empty.
    if (lines == "\n") lines.clear();
    return lines;
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user)
{
    Transfer& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Called once for each header line, the closing empty line included, of every reply the
    // transfer sees; interim replies and redirects each bring a block of their own.
    MarkConnected(transfer);
    transfer.block.append(data, bytes);
    // Returning 0 makes the library abort the transfer, and the refusal text is what the caller
    // reports.
    if (transfer.block.size() > transfer.maxHeader) {
        transfer.refusal = HeaderTooLongReason(transfer.maxHeader);
        transfer.refused = true;
        return 0;
    }
    const bool blank = (bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n');
    if (!blank) return bytes;
    std::string block;
    // The swap leaves transfer.block empty for the next reply's header.
    block.swap(transfer.block);
    long status = 0;
    // The status of the reply whose header just ended.
    g_Curl.easyGetinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    // Interim replies and followed redirects never reach the sink; reading goes on with the next
    // block.
    if ((status >= 100 && status < 200) || IsFollowedRedirect(status, block)) return bytes;
    // The sink may fill transfer.refusal when it turns the header down.
    if (!transfer.sink->OnHeader(HeaderLines(block), transfer.refusal)) {
        transfer.refused = true;
        return 0;
    }
    transfer.headerDone = true;
    return bytes;
}

size_t OnBodyPiece(char* data, size_t size, size_t count, void* user)
{
    Transfer& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    transfer.lastActivity = Clock::now();
    // Pieces of zero bytes are not passed to the sink.
    if (bytes > 0 && !transfer.sink->OnBody(data, bytes, transfer.refusal)) {
        transfer.refused = true;
        return 0;
    }
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    Transfer& transfer = *static_cast<Transfer*>(user);
    // Only a change in the counts is activity, because the library also calls this periodically
    // with unchanged values, which must not hold off the idle timeout.
    if (downloaded != transfer.downloaded || uploaded != transfer.uploaded) {
        transfer.downloaded = downloaded;
        transfer.uploaded = uploaded;
        transfer.lastActivity = Clock::now();
    }
    return 0;
}

int MillisecondsUntil(Clock::time_point when, Clock::time_point now)
{
    // A moment already reached gives 0, so the poll only checks for events.
    if (when <= now) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - now).count();
    // Adds a millisecond to the truncated count, so the poll does not wake just before the moment:
    // 2.4 ms left gives 2 + 1 = 3. Far moments are clamped to INT_MAX.
    return static_cast<int>(std::min<long long>(left + 1, INT_MAX));
}

struct EasyDeleter {
    // The deleters call through the loaded entries, which RunHttpTransfer only uses after the
    // library has started.
    void operator()(CURL* easy) const { g_Curl.easyCleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { g_Curl.multiCleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { g_Curl.slistFreeAll(list); }
};

}  // namespace

bool IsHttpLibraryPresent()
{
    // The first call starts the library; every later call reads the stored result.
    StartLibrary();
    return g_Present;
}

void SetTrustedCertificatesForTests(const std::string& pemFile)
{
    // Applies to transfers started afterwards, since each transfer copies the path once at its
    // start.
    std::lock_guard<std::mutex> lock(g_TrustMutex);
    g_TrustFile = pemFile;
}

HttpOutcome RunHttpTransfer(const HttpRequest& request, HttpTransferSink& sink, std::string& reason)
{
    reason.clear();
    if (!IsHttpLibraryPresent()) {
        reason = "the system's HTTP library did not start";
        return HttpOutcome::Failed;
    }
    // Outlives the handles: closing their connections still reports to it.
    Transfer transfer;
    std::unique_ptr<CURL, EasyDeleter> easy(g_Curl.easyInit());
    std::unique_ptr<CURLM, MultiDeleter> multi(g_Curl.multiInit());
    // An empty "Expect:" field keeps the library from adding "Expect: 100-continue" to posts and
    // waiting for the interim reply.
    std::unique_ptr<curl_slist, ListDeleter> fields(g_Curl.slistAppend(nullptr, "Expect:"));
    if (!easy || !multi || !fields) {
        reason = "the system's HTTP library is out of memory";
        return HttpOutcome::Failed;
    }
    transfer.easy = easy.get();
    transfer.sink = &sink;
    transfer.maxHeader = request.maxHeaderBytes;
    transfer.lastActivity = Clock::now();
    // Holds the library's detailed message, which the final reason prefers over the generic text
    // for the code.
    char errors[CURL_ERROR_SIZE] = "";
    std::string trustFile;
    {
        std::lock_guard<std::mutex> lock(g_TrustMutex);
        trustFile = g_TrustFile;
    }
    const bool secure = request.url.compare(0, 8, "https://") == 0;

    CURL* e = easy.get();
    g_Curl.easySetopt(e, CURLOPT_URL, request.url.c_str());
    // Keeps the library from using signals for its timeouts.
    g_Curl.easySetopt(e, CURLOPT_NOSIGNAL, 1L);
    // A lookup still under way when the transfer ends is left to finish on its
    // own thread instead of being waited for, so that an abort returns at once.
    g_Curl.easySetopt(e, CURLOPT_QUICK_EXIT, 1L);
    g_Curl.easySetopt(e, CURLOPT_ERRORBUFFER, errors);
    // Any scheme other than http and https is refused.
    g_Curl.easySetopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed as a browser would, never from https down to http.
    g_Curl.easySetopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    g_Curl.easySetopt(e, CURLOPT_MAXREDIRS, 10L);
    g_Curl.easySetopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    g_Curl.easySetopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Both the peer's certificate and its host name are checked.
    g_Curl.easySetopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    g_Curl.easySetopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // A test trust file replaces the system's store, and clearing the path option leaves that file
    // as the only source.
    if (!trustFile.empty()) {
        g_Curl.easySetopt(e, CURLOPT_CAINFO, trustFile.c_str());
        g_Curl.easySetopt(e, CURLOPT_CAPATH, nullptr);
    }
    // An empty proxy turns off the library's own reading of the environment.
    g_Curl.easySetopt(e, CURLOPT_PROXY, request.proxy.c_str());
    // Credentials go apart from the address, so that the library takes them as
    // they are, whatever characters they hold.
    if (!request.proxyUser.empty() || !request.proxyPassword.empty()) {
        g_Curl.easySetopt(e, CURLOPT_PROXYUSERNAME, request.proxyUser.c_str());
        g_Curl.easySetopt(e, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
    }
    // Hosts listed here bypass the proxy.
    g_Curl.easySetopt(e, CURLOPT_NOPROXY, request.noProxy.c_str());
    // The proxy's CONNECT replies are kept out of the header callback, so the sink only sees the
    // server's replies.
    g_Curl.easySetopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The connect timeout is the idle time, at least 1 ms, because 0 would mean the library's
    // default.
    g_Curl.easySetopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(request.timeoutMs, 1)));
    g_Curl.easySetopt(e, CURLOPT_HTTPHEADER, fields.get());
    if (request.post) {
        g_Curl.easySetopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // The size is set first so the body may hold zero bytes. The library reads request.body in
        // place, so it must stay unchanged until the transfer ends.
        g_Curl.easySetopt(e, CURLOPT_POSTFIELDS, request.body.data());
    } else {
        g_Curl.easySetopt(e, CURLOPT_HTTPGET, 1L);
    }
    g_Curl.easySetopt(e, CURLOPT_PREREQFUNCTION, &OnRequestReady);
    g_Curl.easySetopt(e, CURLOPT_PREREQDATA, &transfer);
    g_Curl.easySetopt(e, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    g_Curl.easySetopt(e, CURLOPT_HEADERDATA, &transfer);
    g_Curl.easySetopt(e, CURLOPT_WRITEFUNCTION, &OnBodyPiece);
    g_Curl.easySetopt(e, CURLOPT_WRITEDATA, &transfer);
    // Progress callbacks are only made when NOPROGRESS is 0.
    g_Curl.easySetopt(e, CURLOPT_NOPROGRESS, 0L);
    g_Curl.easySetopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    g_Curl.easySetopt(e, CURLOPT_XFERINFODATA, &transfer);
    g_Curl.easySetopt(e, CURLOPT_SOCKOPTFUNCTION, &OnSocketMade);
    g_Curl.easySetopt(e, CURLOPT_SOCKOPTDATA, &transfer);
    g_Curl.easySetopt(e, CURLOPT_CLOSESOCKETFUNCTION, &OnSocketClosing);
    g_Curl.easySetopt(e, CURLOPT_CLOSESOCKETDATA, &transfer);

    if (g_Curl.multiAddHandle(multi.get(), e) != CURLM_OK) {
        reason = "the system's HTTP library refused the request";
        return HttpOutcome::Failed;
    }
    HttpOutcome outcome = HttpOutcome::Done;
    for (;;) {
        int running = 0;
        // Each round lets the library work, stops when nothing is running, then checks
        // cancellation, activity, the deadline and the idle timeout before it polls.
        const CURLMcode performed = g_Curl.multiPerform(multi.get(), &running);
        if (performed != CURLM_OK) {
            reason = g_Curl.multiStrerror(performed);
            outcome = HttpOutcome::Failed;
            break;
        }
        if (!running) break;
        // Cancellation is only checked while the transfer still runs, so one that finished in this
        // round is reported as done.
        if (request.wake && request.wake->IsSet()) {
            outcome = HttpOutcome::Cancelled;
            break;
        }
        const Clock::time_point now = Clock::now();
        const uint64_t received = BytesReceived(transfer);
        // Bytes the kernel received count as activity even when no callback has seen them yet.
        if (received != transfer.receivedBytes) {
            transfer.receivedBytes = received;
            transfer.lastActivity = now;
        }
        if (now >= request.deadline) {
            reason = DeadlineReason();
            outcome = HttpOutcome::Failed;
            break;
        }
        const Clock::time_point idleEnd = transfer.lastActivity + std::chrono::milliseconds(request.timeoutMs);
        // The idle timeout applies only once connected; before that, the connect timeout and the
        // deadline bound the wait. With timeoutMs 5000 and last activity at 10 s, the transfer
        // stops at 15 s.
        if (transfer.connected && now >= idleEnd) {
            reason = WaitTimeoutReason(request.timeoutMs);
            outcome = HttpOutcome::Failed;
            break;
        }
        int wait = MillisecondsUntil(request.deadline, now);
        // The poll sleeps until the nearer of the deadline and, once connected, the idle end.
        if (transfer.connected) wait = std::min(wait, MillisecondsUntil(idleEnd, now));
        // The wake-up descriptor is polled with the library's sockets, so setting it ends the wait
        // at once.
        curl_waitfd wakeFd{request.wake ? request.wake->GetDescriptor() : -1, CURL_WAIT_POLLIN, 0};
        const CURLMcode polled =
            g_Curl.multiPoll(multi.get(), request.wake ? &wakeFd : nullptr, request.wake ? 1u : 0u, wait, nullptr);
        if (polled != CURLM_OK) {
            reason = g_Curl.multiStrerror(polled);
            outcome = HttpOutcome::Failed;
            break;
        }
    }
    if (outcome == HttpOutcome::Done) {
        int left = 0;
        CURLcode result = CURLE_OK;
        // The last completion message holds the transfer's final result.
        for (CURLMsg* message; (message = g_Curl.multiInfoRead(multi.get(), &left));)
            if (message->msg == CURLMSG_DONE) result = message->data.result;
        // A refusal made by a callback takes precedence over the library's result, which is then
        // only the error caused by returning 0.
        if (transfer.refused) {
            reason = transfer.refusal;
            outcome = HttpOutcome::Failed;
        } else if (result == CURLE_OUT_OF_MEMORY && !transfer.headerDone &&
                   BytesReceived(transfer) > request.maxHeaderBytes) {
            // The library keeps a header line in a buffer of its own, which
            // holds more than the longest header taken; that buffer running
            // full is what its "out of memory" means here.
            reason = HeaderTooLongReason(request.maxHeaderBytes);
            outcome = HttpOutcome::Failed;
        } else if (result != CURLE_OK) {
            // The detailed message is used when the library wrote one, otherwise the generic text
            // for the code.
            reason = errors[0] ? errors : g_Curl.easyStrerror(result);
            outcome = HttpOutcome::Failed;
        }
    }
    // Every path past the add reaches this removal, so the easy handle leaves the multi handle
    // before the unique_ptrs clean both up.
    g_Curl.multiRemoveHandle(multi.get(), e);
    return outcome;
}

}  // namespace platform::net
