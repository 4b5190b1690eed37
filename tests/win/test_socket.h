#pragma once
// Winsock sockets of the test's own: an owning handle and a bind to a free port.
#include <winsock2.h>
#include <ws2tcpip.h>

namespace quenlor::wintest {

inline void StartWinsock() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
}

class Socket {
  public:
    Socket() : socket_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
    ~Socket() { Close(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET Get() const { return socket_; }
    void Close() {
        if (socket_ != INVALID_SOCKET) {
            closesocket(socket_);
            socket_ = INVALID_SOCKET;
        }
    }

  private:
    SOCKET socket_;
};

inline sockaddr_in Address(const char* text, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    inet_pton(AF_INET, text, &address.sin_addr);
    return address;
}

// Binds to a free port of `address`, listens when asked, and tells the port (-1: failed).
inline int BindAnyPort(Socket& socket, const char* address, int backlog, bool listening) {
    sockaddr_in local = Address(address, 0);
    if (bind(socket.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        return -1;
    }
    if (listening && listen(socket.Get(), backlog) != 0) {
        return -1;
    }
    int length = sizeof(local);
    getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

}  // namespace quenlor::wintest
