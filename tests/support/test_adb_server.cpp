#include "test_adb_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quenlor::test {
namespace {

// A port below the kernel's ephemeral range, so no outgoing connection of a parallel test
// can take it between our check and the adb server's bind. Spread by process id; the
// attempt number moves on to another port when one is taken after all.
int CandidatePort(int attempt) {
    constexpr int kFirst = 20000;
    constexpr int kSpan = 12000;
    const int spread = static_cast<int>(
        (static_cast<unsigned>(getpid()) * 7919u + static_cast<unsigned>(attempt) * 1009u) % kSpan);
    return kFirst + spread;
}

bool Bindable(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return free;
}

}  // namespace

bool MakeAdbKey(const std::string& privateKey) {
    return RunProcess({"adb", "keygen", privateKey}).ExitCode == 0 &&
           access(privateKey.c_str(), R_OK) == 0 &&
           access((privateKey + ".pub").c_str(), R_OK) == 0;
}

TestAdbServer::TestAdbServer(const std::string& privateKey) {
    if (!privateKey.empty()) {
        // Read by the server when it starts, so only by this test's own.
        setenv("ADB_VENDOR_KEYS", privateKey.c_str(), 1);
        vendorKeysSet_ = true;
    }
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts && !started_; ++attempt) {
        const int port = CandidatePort(attempt);
        if (!Bindable(port)) {
            continue;
        }
        port_ = port;
        setenv("ANDROID_ADB_SERVER_PORT", std::to_string(port_).c_str(), 1);
        started_ = Adb({"start-server"}).ExitCode == 0;
    }
}

TestAdbServer::~TestAdbServer() {
    // Only a server of our own is stopped: a port we merely tried may be another test's.
    if (started_) {
        Adb({"kill-server"});
    }
    if (port_ != 0) {
        unsetenv("ANDROID_ADB_SERVER_PORT");
    }
    if (vendorKeysSet_) {
        unsetenv("ADB_VENDOR_KEYS");
    }
}

bool TestAdbServer::AwaitState(const std::string& serial, const std::string& state) const {
    const std::string line = serial + "\t" + state + "\n";
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Adb({"devices"}).Output.find(line) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

ProcessResult TestAdbServer::Adb(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"adb"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

}  // namespace quenlor::test
