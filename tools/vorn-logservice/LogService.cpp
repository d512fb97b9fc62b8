/*
 * Runs the service side of the log protocol. Run polls the socket every 200 ms, passes each
 * datagram to Accept, and reaps client threads that have finished. Accept checks that the sender
 * is the current user and the process it claims to be, opens that client's shared block and its
 * two named events, unlinks their names, and starts a thread on Serve. Serve waits on the read
 * event, copies one length-prefixed message out of the block, and sets the write event so the
 * client may write the next one. It then decodes the message as a hello or a record. Every thread
 * sends its output through Emit, which lets only one caller at a time reach the sink.
 */
#include "tools/vorn-logservice/LogService.h"

#include <algorithm>

#include "core/LogClient.h"
#include "platform/system/Folders.h"
#include "platform/system/NamedEvent.h"
#include "platform/system/NamedObjects.h"
#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "platform/system/SharedMemory.h"
#include "platform/system/Text.h"
#include "tools/vorn-logservice/LogRecord.h"

namespace vorn::logservice {

namespace {
// Every wait in Run and Serve times out after this long, so a stop request is seen within about
// one poll.
constexpr int kPollMs = 200;
// With 200 ms polls, an idle client's process is checked about once a second (5 × 200 ms).
constexpr int kLivenessEvery = 5;  // polls between checks that the client still runs
}  // namespace

// Holds everything one client needs. Its thread keeps a reference to it, so it stays in m_Clients
// behind a unique_ptr until Reap has joined that thread.
struct LogService::Client {
    Registration registration;
    platform::SharedMemory block;
    platform::NamedEvent readEvent;
    platform::NamedEvent writeEvent;
    Hello hello;
    bool helloSeen = false;
    // Set by the thread as its last step. Reap joins and frees only clients with this set, unless
    // it is told to take all of them.
    std::atomic<bool> finished{false};
    std::thread thread;
};

LogService::LogService(Sink sink) : m_Sink(std::move(sink)) {}

LogService::~LogService()
{
    // Joins every client thread that is left, whether or not it has finished.
    Reap(true);
}

bool LogService::Start()
{
    const std::string folder = platform::RuntimeFolder();
    // An empty runtime folder counts as a failure, so no relative path is ever bound.
    return !folder.empty() && m_Socket.Bind(platform::JoinPath(folder, core::CLogClient::kMailslotName));
}

void LogService::Run(const std::atomic<bool>& stop)
{
    // Stored before the first Accept, which hands it to every client thread.
    m_Stop = &stop;
    while (!stop) {
        platform::DatagramReceiver::Datagram datagram;
        if (m_Socket.Receive(datagram, kPollMs)) Accept(datagram);
        // Runs after each receive or timeout, so a finished client is joined within about one
        // poll.
        Reap(false);
    }
    Reap(true);
    m_Socket.Close();
}

void LogService::Accept(const platform::DatagramReceiver::Datagram& datagram)
{
    // Only the user running the service may log through it; the socket's mode
    // says so too, the kernel's credentials make sure.
    if (datagram.senderUid != platform::CurrentUserId()) {
        Emit("(ignored a registration from user " + std::to_string(datagram.senderUid) + ")");
        return;
    }
    auto client = std::make_unique<Client>();
    std::string error;
    if (!DecodeRegistration(datagram.bytes, client->registration, error)) {
        Emit("(ignored a registration: " + error + ")");
        return;
    }
    const Registration& r = client->registration;
    // The claimed pid must match the sender's pid carried with the datagram; Serve later uses it
    // for liveness checks and in its lines.
    if (r.processId != datagram.senderPid) {
        Emit("(ignored a registration claiming process " + std::to_string(r.processId) + ")");
        return;
    }
    // The block is read, never mapped: a client that cuts it short makes a
    // failed read here, not a fault (the events are mapped guarded).
    if (!client->block.OpenForReading(r.sharedMemory) || client->block.Size() < core::CLogClient::kSharedSize ||
        !client->readEvent.Open(r.readEvent) || !client->writeEvent.Open(r.writeEvent)) {
        Emit("(could not open the objects of process " + std::to_string(r.processId) + ")");
        return;
    }
    // Both sides hold them open now; the names are no longer needed.
    platform::UnlinkObject(r.sharedMemory);
    platform::UnlinkObject(r.readEvent);
    platform::UnlinkObject(r.writeEvent);
    // The reference is taken before the move. The unique_ptr keeps the Client at one address, so
    // the thread's reference stays valid when m_Clients grows.
    Client& c = *client;
    m_Clients.push_back(std::move(client));
    // The thread starts only after the client is in m_Clients, so Reap always finds it.
    c.thread = std::thread([this, &c] { Serve(c, *m_Stop); });
}

void LogService::Serve(Client& client, const std::atomic<bool>& stop)
{
    const uint32_t pid = client.registration.processId;
    int polls = 0;
    while (!stop) {
        if (!client.readEvent.Wait(kPollMs)) {
            if (client.readEvent.IsBroken()) {
                Drop(client, "its read event was cut short");
                break;
            }
            // Each timeout without a message counts as a poll. A client whose process has ended
            // stops being served without a "dropped" line.
            if (++polls % kLivenessEvery == 0 && !platform::IsProcessAlive(pid)) break;
            continue;
        }
        unsigned char word[4];
        std::string payload;
        bool read = client.block.Read(0, word, sizeof word);
        if (read) {
            // The first four bytes are a little-endian length: bytes 10 00 00 00 give 16. A length
            // over kMaxPayload is cut down to it.
            const uint32_t length = static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
                                    static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24;
            payload.resize(std::min<size_t>(length, core::CLogClient::kMaxPayload));
            // The payload starts right after the length word.
            read = client.block.Read(sizeof word, payload.data(), payload.size());
        }
        if (!read) {
            Drop(client, "its shared block was cut short");
            break;
        }
        // Set only after the payload has been copied out, so the client can reuse the block for
        // its next message.
        client.writeEvent.Set();
        // The message taken still counts when the write event broke on it.
        const bool writeEventBroken = client.writeEvent.IsBroken();

        std::string error;
        Hello again;
        if (!client.helloSeen) {
            // The first message must be a hello. If it fails to decode, helloSeen stays false and
            // the next message is tried as a hello again.
            client.helloSeen = DecodeHello(payload, client.hello, error);
            Emit(client.helloSeen ? "(" + platform::WideToUtf8(client.hello.projectName) + "[" + std::to_string(pid) +
                                        "] on " + platform::WideToUtf8(client.hello.computerName) + " connected)"
                                  : "(process " + std::to_string(pid) + ": " + error + ")");
        } else if (DecodeHello(payload, again, error)) {
            // A client that learnt its project's name greets again. A record
            // never reads as a hello: its length word would have to be the
            // tag's first units, some 7 MB.
            Emit("(" + platform::WideToUtf8(client.hello.projectName) + "[" + std::to_string(pid) + "] is now " +
                 platform::WideToUtf8(again.projectName) + ")");
            client.hello = again;
        } else {
            Record record;
            // Records are formatted with the latest hello, so a renamed project shows in all later
            // lines.
            if (DecodeRecord(payload, record, error)) Emit(FormatRecordLine(record, client.hello, pid));
            else Emit("(process " + std::to_string(pid) + ": " + error + ")");
        }
        if (writeEventBroken) {
            Drop(client, "its write event was cut short");
            break;
        }
    }
    client.finished = true;
}

void LogService::Drop(const Client& client, const std::string& why)
{
    Emit("(dropped process " + std::to_string(client.registration.processId) + ": " + why + ")");
}

void LogService::Emit(const std::string& line)
{
    // Client threads and the main thread all emit, so the sink is called by one of them at a time.
    std::lock_guard<std::mutex> lock(m_SinkMutex);
    m_Sink(line);
}

void LogService::Reap(bool all)
{
    for (auto it = m_Clients.begin(); it != m_Clients.end();) {
        Client& c = **it;
        if (!all && !c.finished) {
            ++it;
            continue;
        }
        // Join comes before erase because the thread uses its Client until it returns.
        if (c.thread.joinable()) c.thread.join();
        it = m_Clients.erase(it);
    }
}

}  // namespace vorn::logservice
