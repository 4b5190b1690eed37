#pragma once
// Listening sockets on this machine's loopback addresses (every 127.x address is local),
// for probes and adb stand-ins that need an open, a refused or a silent port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace quenlor::test {

class Listener {
  public:
    // backlog 0 plus one unaccepted connection fills the queue: later connects hang.
    explicit Listener(const std::string& address, int backlog = 16) : address_(address) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
        socklen_t length = sizeof local;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
            ::listen(fd_, backlog) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
            port_ = ntohs(local.sin_port);
        }
    }
    ~Listener() {
        if (filler_ >= 0) {
            ::close(filler_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int Port() const { return port_; }
    const std::string& Address() const { return address_; }

    // Connects once without accepting, so a listener made with backlog 0 takes no more.
    bool FillQueue() {
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(port_));
        ::inet_pton(AF_INET, address_.c_str(), &target.sin_addr);
        return ::connect(filler_, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
    }

  private:
    std::string address_;
    int fd_ = -1;
    int filler_ = -1;
    int port_ = 0;
};

// A port on the address that nothing listens on: bound once, then released.
inline int ClosedPort(const std::string& address) {
    Listener probe(address);
    return probe.Port();
}

}  // namespace quenlor::test
