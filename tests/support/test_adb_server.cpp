#include "test_adb_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace quenlor::test {
namespace {

// The kernel's choice of a free port; the adb server binds it a moment later.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    close(fd);
    return port;
}

}  // namespace

TestAdbServer::TestAdbServer() : port_(FreeLoopbackPort()) {
    if (port_ == 0) {
        return;
    }
    setenv("ANDROID_ADB_SERVER_PORT", std::to_string(port_).c_str(), 1);
    started_ = Adb({"start-server"}).ExitCode == 0;
}

TestAdbServer::~TestAdbServer() {
    if (port_ != 0) {
        Adb({"kill-server"});
        unsetenv("ANDROID_ADB_SERVER_PORT");
    }
}

ProcessResult TestAdbServer::Adb(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"adb"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

}  // namespace quenlor::test
