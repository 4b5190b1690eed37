#include "test_adb_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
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

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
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

TestAdbServer::TestAdbServer(const std::string& privateKey)
    : previousPort_(Variable("ANDROID_ADB_SERVER_PORT")),
      previousVendorKeys_(Variable("ADB_VENDOR_KEYS")) {
    if (!privateKey.empty()) {
        // Read by the server when it starts, so only by this test's own.
        setenv("ADB_VENDOR_KEYS", privateKey.c_str(), 1);
    }
    vendorKeys_ = Variable("ADB_VENDOR_KEYS");
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts && !started_; ++attempt) {
        const int port = CandidatePort(attempt);
        if (!Bindable(port)) {
            continue;
        }
        // The port is named on the command line too: a server started without it would be
        // the machine's shared one on 5037, which other programs and tests use.
        started_ = RunProcess({"adb", "-P", std::to_string(port), "start-server"}).ExitCode == 0;
        if (started_) {
            port_ = port;
            setenv("ANDROID_ADB_SERVER_PORT", std::to_string(port_).c_str(), 1);
        }
    }
}

TestAdbServer::~TestAdbServer() {
    // Only a server of our own is stopped, by its own port: the variable may name another
    // server by now (one started after this one), and a port we merely tried may be another
    // test's.
    if (started_) {
        RunProcess({"adb", "-P", std::to_string(port_), "kill-server"});
    }
    // What was there before, so a server made inside another's lifetime hands the process
    // back to the outer one rather than to the shared server on 5037; a variable that names
    // a later server by now stays as it is.
    if (Variable("ANDROID_ADB_SERVER_PORT") == std::to_string(port_)) {
        Restore("ANDROID_ADB_SERVER_PORT", previousPort_);
    }
    if (Variable("ADB_VENDOR_KEYS") == vendorKeys_) {
        Restore("ADB_VENDOR_KEYS", previousVendorKeys_);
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
    if (!started_) {
        // Never the shared server on 5037 in its place.
        return {"no adb server of the test's own\n", -1};
    }
    std::vector<std::string> argv{"adb", "-P", std::to_string(port_)};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

}  // namespace quenlor::test
