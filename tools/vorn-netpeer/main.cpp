// The demo's network peer, started beside the game (the game starts no
// server): serves the files of a folder (demo/net/ by default) and a
// generated 8 MiB file "/big.bin" over HTTP on 127.0.0.1:8780, throttled so
// that a progress bar moves, and takes mail on 127.0.0.1:25 when it may
// bind that port, printing one line per mail. With --https-port it serves
// the same over HTTPS too, with a certificate for 127.0.0.1 and localhost
// signed by an authority made at start, whose certificate it writes out for
// a client to trust. Ctrl-C ends it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tools/vorn-netpeer/PeerCertificate.h"
#include "tools/vorn-netpeer/PeerConnection.h"
#include "tools/vorn-netpeer/PeerServer.h"

namespace {

// 8 << 20 is 8,388,608 bytes, sent in 16 KiB pieces, which is 512 pieces for the body.
constexpr size_t kBigSize = 8u << 20;
constexpr size_t kPiece = 16 * 1024;

// Set only by the signal handler and polled by main's wait loop.
volatile std::sig_atomic_t g_Stop = 0;

void OnSignal(int)
{
    g_Stop = 1;
}

std::string Response(int status, const char* reason, const std::string& body)
{
    // The whole body goes in one response; Connection: close tells the client that no second
    // request follows on this connection.
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The path of the request line, without the scheme and host of the absolute form.
std::string RequestPath(const std::string& request)
{
    const size_t start = request.find(' ');
    const size_t end = request.find(' ', start + 1);
    if (start == std::string::npos || end == std::string::npos) return "";
    std::string target = request.substr(start + 1, end - start - 1);
    const size_t scheme = target.find("://");
    if (scheme != std::string::npos) {
        const size_t slash = target.find('/', scheme + 3);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    }
    return target.substr(0, target.find('?'));
}

std::string BigFile()
{
    // A linear congruential generator with a fixed seed, using each state's top byte, so the bytes
    // are the same on every run.
    std::string bytes(kBigSize, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

void ServeHttp(netpeer::PeerConnection& connection, const std::string& root, const std::string& big, int rate)
{
    std::string request;
    if (!connection.ReadRequest(request)) return;
    const std::string path = RequestPath(request);
    std::string body;
    if (path == "/big.bin") {
        body = big;
    } else if (path.size() > 1 && path.find("..") == std::string::npos) {
        std::ifstream file(root + path, std::ios::binary);
        if (!file) {
            connection.Send(Response(404, "Not Found", "not found\n"));
            std::printf("HTTP %s: 404\n", path.c_str());
            return;
        }
        std::ostringstream bytes;
        bytes << file.rdbuf();
        body = bytes.str();
    } else {
        connection.Send(Response(404, "Not Found", "not found\n"));
        return;
    }
    std::printf("HTTP %s: %zu bytes\n", path.c_str(), body.size());
    std::fflush(stdout);
    const std::string whole = Response(200, "OK", body);
    // Milliseconds to wait per piece: the default 1 MiB/s gives 1000 * 16384 / 1048576 = 15.6,
    // truncated to 15. A rate of 0 or below, or one so high that the result truncates to 0, sends
    // without pausing.
    const int pause = rate > 0 ? static_cast<int>(1000.0 * kPiece / rate) : 0;
    // The headers travel in the first piece; the loop ends early when a send fails or Sleep
    // returns false.
    for (size_t pos = 0; pos < whole.size(); pos += kPiece)
        if (!connection.Send(whole.substr(pos, kPiece)) || (pause > 0 && !connection.Sleep(pause))) return;
}

void ServeMail(netpeer::PeerConnection& connection)
{
    std::string line, message;
    if (!connection.Send("220 vorn-netpeer ready\r\n")) return;
    while (connection.ReadLine(line, 60000)) {
        // The first four characters, upper-cased so that "quit" matches; lines shorter than four
        // characters match no verb and get 502.
        std::string verb = line.substr(0, 4);
        for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (verb == "EHLO" || verb == "HELO") {
            connection.Send("250 vorn-netpeer\r\n");
        } else if (verb == "MAIL" || verb == "RCPT" || verb == "RSET" || verb == "NOOP") {
            connection.Send("250 OK\r\n");
        } else if (verb == "DATA") {
            connection.Send("354 End data with <CR><LF>.<CR><LF>\r\n");
            if (!connection.ReadUntil("\r\n.\r\n", message, 60000)) return;
            // The search includes the leading newline, so a Subject header on the message's first
            // line is not found. "\nSubject: " is 10 characters, and the title runs to the next
            // '\r', or to the end when there is none.
            const size_t subject = message.find("\nSubject: ");
            const std::string title = subject == std::string::npos
                                          ? ""
                                          : message.substr(subject + 10, message.find('\r', subject) - subject - 10);
            std::printf("mail: %zu bytes, subject \"%s\"\n", message.size(), title.c_str());
            std::fflush(stdout);
            connection.Send("250 OK: queued\r\n");
        } else if (verb == "QUIT") {
            connection.Send("221 Bye\r\n");
            return;
        } else {
            connection.Send("502 Command not implemented\r\n");
        }
    }
}

const char kUsage[] =
    "usage: vorn-netpeer [--root FOLDER] [--port 8780] [--mail-port 25] [--rate BYTES_PER_S]\n"
    "                    [--https-port PORT [--authority FILE]]\n"
    "Serves FOLDER (demo/net) and /big.bin over HTTP on 127.0.0.1, and takes mail on 127.0.0.1:25,\n"
    "the port the game's mail goes to (binding it needs root or cap_net_bind_service).\n";

}  // namespace

int main(int argc, char** argv)
{
    std::string root = "demo/net", authorityFile = "vorn-netpeer-authority.pem";
    int port = 8780, mailPort = 25, rate = 1 << 20, httpsPort = 0;
    // Options step by two, each followed by its value; only --help and -h stand alone.
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Every other option takes a value.
        if (i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        if (option == "--root") root = argv[i + 1];
        else if (option == "--port") port = std::atoi(argv[i + 1]);
        else if (option == "--mail-port") mailPort = std::atoi(argv[i + 1]);
        else if (option == "--rate") rate = std::atoi(argv[i + 1]);
        else if (option == "--https-port") httpsPort = std::atoi(argv[i + 1]);
        else if (option == "--authority") authorityFile = argv[i + 1];
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // Generated once; both HTTP handlers capture it by reference, as they do root and rate.
    const std::string big = BigFile();
    netpeer::PeerServer http([&](netpeer::PeerConnection& c) { ServeHttp(c, root, big, rate); });
    if (!http.Start("127.0.0.1", port)) {
        std::fprintf(stderr, "vorn-netpeer: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("HTTP on 127.0.0.1:%d serving %s and /big.bin (%d bytes/s)\n", http.GetPort(), root.c_str(), rate);
    // Constructed in every case but started only when --https-port is given.
    netpeer::PeerServer https([&](netpeer::PeerConnection& c) { ServeHttp(c, root, big, rate); });
    if (httpsPort > 0) {
        const netpeer::PeerCertificate authority = netpeer::PeerCertificate::MakeAuthority("vorn-netpeer authority");
        // The authority's certificate is written before any check; a failed write shows in out
        // after close.
        std::ofstream out(authorityFile, std::ios::binary | std::ios::trunc);
        out << authority.GetCertificatePem();
        out.close();
        // UseTls must succeed before Start; any failure in this chain ends the program with status
        // 1.
        if (!authority.IsValid() || !out || !https.UseTls(authority.Issue("vorn-netpeer")) ||
            !https.Start("127.0.0.1", httpsPort)) {
            std::fprintf(stderr, "vorn-netpeer: cannot serve HTTPS on 127.0.0.1:%d\n", httpsPort);
            return 1;
        }
        std::printf("HTTPS on 127.0.0.1:%d, certificate signed by the authority in %s\n", https.GetPort(),
                    authorityFile.c_str());
    }
    netpeer::PeerServer mail([](netpeer::PeerConnection& c) { ServeMail(c); });
    // Unlike HTTP, failing to bind the mail port only prints a note and the peer keeps running.
    if (mail.Start("127.0.0.1", mailPort)) std::printf("mail on 127.0.0.1:%d\n", mail.GetPort());
    else std::printf("mail: cannot bind 127.0.0.1:%d (port 25 needs the right to bind it); no mail server\n", mailPort);
    std::fflush(stdout);
    // The handlers are installed after the servers start. pause() returns after each handled
    // signal, and the loop exits once g_Stop is set.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_Stop) pause();
    return 0;
}
