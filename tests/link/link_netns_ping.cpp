// Pings from inside a network namespace of its own, optionally as an unprivileged user:
// the only way to reach the datagram ICMP path, and a silent address, without touching
// any network but this process's own.
//   link_netns_ping [--lo-up] [--open-ping-range] [--as-nobody] TIMEOUT_MS ADDRESS...
// Prints "skip: ..." when the namespace cannot be made, "raw=refused" when a raw socket
// was refused after dropping rights, then "true"/"false" per address. One address uses
// PingHost, several use PingHostsConcurrently.
#include <grp.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "link/probes.h"

namespace {

int Skip(const char* why) {
    std::printf("skip: %s\n", why);
    return 0;
}

bool BringLoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool loopbackUp = false;
    bool openRange = false;
    bool asNobody = false;
    int next = 1;
    for (; next < argc && std::strncmp(argv[next], "--", 2) == 0; ++next) {
        const std::string flag = argv[next];
        loopbackUp = loopbackUp || flag == "--lo-up";
        openRange = openRange || flag == "--open-ping-range";
        asNobody = asNobody || flag == "--as-nobody";
    }
    if (argc - next < 2) {
        return 2;
    }
    const int timeoutMs = std::atoi(argv[next++]);
    const std::vector<std::string> addresses(argv + next, argv + argc);

    if (::unshare(CLONE_NEWNET) != 0) {
        return Skip("no network namespace");
    }
    if (loopbackUp && !BringLoopbackUp()) {
        return Skip("loopback stays down");
    }
    // The group range is per namespace: opening it here changes nothing outside.
    const char* range = "/proc/sys/net/ipv4/ping_group_range";
    std::ofstream(range) << (openRange ? "0 2147483647" : "1 0");
    std::string low;
    std::ifstream(range) >> low;
    if (low != (openRange ? "0" : "1")) {
        return Skip("ping group range cannot be set");
    }
    if (asNobody) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            return Skip("cannot drop to nobody");
        }
        const int raw = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (raw >= 0) {
            ::close(raw);
        } else {
            std::printf("raw=refused\n");
        }
    }
    std::fflush(stdout);
    std::vector<bool> answers;
    if (addresses.size() == 1) {
        answers.push_back(quenlor::PingHost(addresses.front(), timeoutMs));
    } else {
        answers = quenlor::PingHostsConcurrently(addresses, timeoutMs);
    }
    for (bool answer : answers) {
        std::printf("%s\n", answer ? "true" : "false");
    }
    return 0;
}
