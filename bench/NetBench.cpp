// A download of 256 MiB over loopback, served from memory (a Content-Length
// header, then the body in 16 KiB pieces) into one folder (tmpfs where there
// is one): the synchronous Get of the socket HTTP client against the floor, a
// blocking read in 64 KiB pieces written straight to a file, and against
// curl. Medians of 5; it prints the ratios from its own main.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "net/SocketHTTPClient.h"
#include "platform/system/Text.h"
#include "tools/vorn-netpeer/PeerConnection.h"
#include "tools/vorn-netpeer/PeerServer.h"

using namespace vorn;
using bench::Median;

namespace {

constexpr size_t kBodySize = 256u << 20;
constexpr size_t kServePiece = 16 * 1024;
constexpr int kRounds = 5;

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A plain blocking client: request, then 64 KiB reads written to the file.
bool FloorDownload(int port, const std::string& path)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    const std::string request = "GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char> buffer(64 * 1024);
    bool inBody = false;
    std::string header;
    size_t body = 0;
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
        body += static_cast<size_t>(n) - start;
    }
    close(out);
    close(fd);
    return body == kBodySize;
}

}  // namespace

int main()
{
    const std::string body(kBodySize, 'n');
    netpeer::PeerServer server([&body](netpeer::PeerConnection& connection) {
        std::string request;
        if (!connection.ReadRequest(request)) return;
        if (!connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n")) return;
        for (size_t pos = 0; pos < body.size(); pos += kServePiece)
            if (!connection.Send(body.substr(pos, kServePiece))) return;
    });
    if (!server.Start()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    const std::string folder =
        (std::filesystem::is_directory("/dev/shm") ? std::string("/dev/shm")
                                                   : std::filesystem::temp_directory_path().string()) +
        "/vorn-netbench-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/download.bin";
    const std::string url = "http://127.0.0.1:" + std::to_string(server.GetPort()) + "/big";
    const bool haveCurl = std::system("curl --version > /dev/null 2>&1") == 0;

    std::vector<double> ours, floor, curl;
    for (int round = -1; round < kRounds; ++round) {
        double start = NowMs();
        if (!FloorDownload(server.GetPort(), file)) {
            std::fprintf(stderr, "the plain download failed\n");
            return 1;
        }
        const double floorMs = NowMs() - start;

        start = NowMs();
        {
            gui::CSocketHTTPClient client(L"bench", false);
            client.Get(platform::Utf8ToWide(url), platform::Utf8ToWide(file), false);
            if (client.GetState() != gui::CBaseHTTPClient::StateTransferringSuccessful ||
                std::filesystem::file_size(file) != kBodySize) {
                std::fprintf(stderr, "Get failed with state %d\n", client.GetState());
                return 1;
            }
        }
        const double oursMs = NowMs() - start;

        double curlMs = 0;
        if (haveCurl) {
            start = NowMs();
            if (std::system(("curl -s -o '" + file + "' '" + url + "'").c_str()) != 0) {
                std::fprintf(stderr, "curl failed\n");
                return 1;
            }
            curlMs = NowMs() - start;
        }
        // The first round only warms the caches.
        if (round < 0) continue;
        floor.push_back(floorMs);
        ours.push_back(oursMs);
        curl.push_back(curlMs);
    }
    std::filesystem::remove_all(folder);
    server.Stop();

    const double oursMs = Median(ours), floorMs = Median(floor), ratio = oursMs / floorMs;
    std::printf("256 MiB over loopback into %s, medians of %d downloads\n", folder.c_str(), kRounds);
    std::printf("%-36s %9.1f ms / %9.1f ms = %5.3f  (target <= 1.50)  %s\n", "Get / blocking 64 KiB reads", oursMs,
                floorMs, ratio, ratio <= 1.5 ? "met" : "MISSED");
    if (haveCurl) {
        const double curlMs = Median(curl), versus = oursMs / curlMs;
        std::printf("%-36s %9.1f ms / %9.1f ms = %5.3f  (target <= 1.00)  %s\n", "Get / curl -s -o", oursMs, curlMs,
                    versus, versus <= 1.0 ? "met" : "MISSED");
    } else {
        std::printf("%-36s not installed\n", "curl");
    }
    return 0;
}
