#pragma once
// One accepted connection of the peer, driven by a handler on a thread of its
// own: reads requests and lines, sends chosen bytes, waits, stalls, closes.
// Every wait ends when the peer server stops.
#include <atomic>
#include <string>

struct ssl_st;

namespace netpeer {

class PeerServer;

class PeerConnection {
public:
    // With tls the bytes go through that TLS session, its handshake done.
    PeerConnection(int fd, PeerServer& server, ssl_st* tls = nullptr);
    ~PeerConnection();
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    // An HTTP request: the header up to its empty line and the body its
    // Content-Length announces; recorded by the server. False when the
    // client closed or nothing came within the time.
    bool ReadRequest(std::string& request, int timeoutMs = 5000);
    // One line without its CR LF.
    bool ReadLine(std::string& line, int timeoutMs = 5000);
    // Everything up to and including the marker.
    bool ReadUntil(const std::string& marker, std::string& text, int timeoutMs = 5000);
    // Reads and drops everything up to the client's close; the count read.
    size_t Drain(int timeoutMs = 5000);
    bool Send(const std::string& bytes);
    // Sends the bytes one piece at a time with a pause after each.
    bool SendSlowly(const std::string& bytes, size_t piece, int pauseMs);
    // False when the server stopped meanwhile.
    bool Sleep(int milliseconds);
    // Keeps the connection open, reading nothing, until the client closes or the server stops.
    void Stall();
    // Ends the connection both ways (the client sees the close).
    void Close();

private:
    bool Fill(int timeoutMs);

    int m_Fd;
    ssl_st* m_Tls;
    PeerServer& m_Server;
    std::string m_Pending;
};

}  // namespace netpeer
