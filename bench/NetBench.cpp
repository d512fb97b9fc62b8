// A download of 64 MiB (the most the game takes) over loopback, served from
// memory (a Content-Length header, then the body in 16 KiB pieces) into one
// folder (tmpfs where there is one): the synchronous Get of the socket HTTP client against the floor, a
// blocking read in 64 KiB pieces written straight to a file, and against
// libcurl used as its users use it (an easy handle per download, the body
// written to the file by its default writer). After every download the file
// is compared with the body, byte for byte. Each figure is the median of
// rounds that run the three downloads in turn, in the downloading thread's
// processor time; the wall-clock medians are printed beside them.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/InputLimits.h"
#include "net/SocketHTTPClient.h"
#include "platform/system/Text.h"
#include "tools/vorn-netpeer/PeerConnection.h"
#include "tools/vorn-netpeer/PeerServer.h"

using namespace vorn;

namespace {

// The whole download limit: a longer announced body is refused before it is read.
const size_t kBodySize = bench::Size<size_t>(size_t(vorn::core::kMaxHTTPDownloadBytes), 1u << 20);
constexpr size_t kServePiece = 16 * 1024;

double WallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Bytes that differ from their neighbours, so that a piece lost, doubled or
// moved shows in the comparison.
std::string Body()
{
    std::string body(kBodySize, '\0');
    uint32_t value = 12345;
    for (char& c : body) {
        value = value * 1664525u + 1013904223u;
        c = char(value >> 24);
    }
    return body;
}

bool SameBytes(const std::string& path, const std::string& body)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> piece(1 << 20);
    size_t at = 0;
    while (file) {
        file.read(piece.data(), std::streamsize(piece.size()));
        const size_t read = size_t(file.gcount());
        if (read == 0) break;
        if (at + read > body.size() || std::memcmp(piece.data(), body.data() + at, read) != 0) return false;
        at += read;
    }
    return at == body.size();
}

// A plain blocking client: request, then 64 KiB reads written to the file.
bool FloorDownload(int port, const std::string& path)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) close(fd);
        return false;
    }
    const std::string request = "GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return false;
    }
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char> buffer(64 * 1024);
    bool inBody = false;
    std::string header;
    for (;;) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        size_t start = 0;
        if (!inBody) {
            header.append(buffer.data(), static_cast<size_t>(n));
            const size_t end = header.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            inBody = true;
            start = static_cast<size_t>(n) - (header.size() - end - 4);
        }
        if (write(out, buffer.data() + start, static_cast<size_t>(n) - start) < 0) break;
    }
    close(out);
    close(fd);
    return inBody;
}

bool OurDownload(const std::string& url, const std::string& path)
{
    gui::CSocketHTTPClient client(L"bench", false);
    client.Get(platform::Utf8ToWide(url), platform::Utf8ToWide(path), false);
    return client.GetState() == gui::CBaseHTTPClient::StateTransferringSuccessful;
}

bool CurlDownload(const std::string& url, const std::string& path)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    const CURLcode result = curl ? curl_easy_perform(curl) : CURLE_FAILED_INIT;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    const bool closed = std::fclose(out) == 0;
    return result == CURLE_OK && status == 200 && closed;
}

}  // namespace

int main()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string body = Body();
    netpeer::PeerServer server([&body](netpeer::PeerConnection& connection) {
        std::string request;
        if (!connection.ReadRequest(request)) return;
        if (!connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n")) return;
        for (size_t pos = 0; pos < body.size(); pos += kServePiece)
            if (!connection.Send(body.substr(pos, kServePiece))) return;
    });
    if (!server.Start()) {
        std::fprintf(stderr, "NetBench: cannot listen on 127.0.0.1\n");
        return 1;
    }
    const std::string folder =
        (std::filesystem::is_directory("/dev/shm") ? std::string("/dev/shm")
                                                   : std::filesystem::temp_directory_path().string()) +
        "/vorn-netbench-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/download.bin";
    const std::string url = "http://127.0.0.1:" + std::to_string(server.GetPort()) + "/big";

    // Each download, timed both ways, then its file checked.
    bench::Rounds rounds(9, 1);
    const auto download = [&](const char* name, const char* what, auto&& run) {
        std::filesystem::remove(file);
        bool ok = false;
        const double wallStart = WallMs();
        rounds.Time(name, [&] { ok = run(); });
        rounds.Add(std::string(name) + " wall", WallMs() - wallStart);
        return bench::Check(ok && SameBytes(file, body),
                            std::string("NetBench: ") + what + " did not deliver the body");
    };
    while (rounds.Next()) {
        if (!download("floor", "the plain download", [&] { return FloorDownload(server.GetPort(), file); }) ||
            !download("ours", "Get", [&] { return OurDownload(url, file); }) ||
            !download("curl", "libcurl", [&] { return CurlDownload(url, file); }))
            break;
    }
    std::filesystem::remove_all(folder);
    server.Stop();
    curl_global_cleanup();
    if (bench::Failed()) return bench::ExitCode();

    std::printf("%zu MiB over loopback into %s, medians of %d downloads, downloading thread's time\n", kBodySize >> 20,
                folder.c_str(), rounds.Count());
    bench::PrintRatio("Get / blocking 64 KiB reads", rounds.Median("ours"), rounds.Median("floor"), 1.5);
    bench::PrintRatio("Get / libcurl", rounds.Median("ours"), rounds.Median("curl"), 1.0);
    std::printf("wall clock: Get %.1f ms, blocking reads %.1f ms, libcurl %.1f ms\n", rounds.Median("ours wall"),
                rounds.Median("floor wall"), rounds.Median("curl wall"));
    return bench::ExitCode();
}
