// quenlor-boxsim: plays set-top boxes on this machine for tests, rehearsals and the demo.
// Started under a box tool's name (through the links in a box's bin folder) it plays that
// tool instead.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adb_auth.h"
#include "box_folder.h"
#include "box_options.h"
#include "box_server.h"
#include "box_shell.h"
#include "box_tools.h"
#include "box_user.h"
#include "quenlor_version.h"
#include "text/standard_output.h"

namespace {

std::atomic<bool> stopRequested{false};
std::atomic<bool> powerCutRequested{false};

void RequestStop(int) {
    stopRequested = true;
}

void RequestPowerCut(int) {
    powerCutRequested = true;
}

std::filesystem::path SelfPath(const char* argv0) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::absolute(argv0) : self;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quenlor::boxsim;
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (IsBoxTool(name)) {
        return RunBoxTool(name, args);
    }

    const ParsedOptions options = ParseOptions(args);
    if (options.Help) {
        std::fputs(HelpText().c_str(), stdout);
        return quenlor::FinishStandardOutput("quenlor-boxsim", 0);
    }
    if (options.Version) {
        std::printf("quenlor-boxsim %s\n", quenlor::kVersion);
        return quenlor::FinishStandardOutput("quenlor-boxsim", 0);
    }
    if (!options.Error.empty()) {
        std::fprintf(stderr, "quenlor-boxsim: %s\n%s", options.Error.c_str(), kUsage);
        return 2;
    }
    if (BoxShellPath().empty()) {
        std::fputs("quenlor-boxsim: mksh is not installed (scripts/deps installs it)\n", stderr);
        return 1;
    }

    signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    struct sigaction cut {};
    cut.sa_handler = RequestPowerCut;
    sigaction(SIGUSR1, &cut, nullptr);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const std::filesystem::path self = SelfPath(argv[0]);
    std::vector<std::unique_ptr<BoxFolder>> boxes;
    for (BoxConfig config : options.Boxes) {
        std::string error;
        config.RunAs = ResolveBoxUser(config.User, geteuid(), error);
        if (error.empty() && !config.AdbKeysFile.empty()) {
            config.AcceptedKeys = AdbKeys::Load(config.AdbKeysFile, error);
        }
        if (error.empty() && config.DenyAuth) {
            // No key at all: every host is asked to authorize and none ever passes.
            config.AcceptedKeys = AdbKeys::Parse("", error);
        }
        if (error.empty()) {
            boxes.push_back(std::make_unique<BoxFolder>(config));
            error = boxes.back()->Prepare(self);
        }
        if (error.empty()) {
            error = HandOverBoxFolder(config, self);
        }
        if (!error.empty()) {
            std::fprintf(stderr, "quenlor-boxsim: %s\n", error.c_str());
            return 1;
        }
    }
    BoxServer server(std::move(boxes));
    const std::string error = server.Listen();
    if (!error.empty()) {
        std::fprintf(stderr, "quenlor-boxsim: cannot listen on %s\n", error.c_str());
        return 1;
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    server.Run(stopRequested, powerCutRequested);
    return quenlor::FinishStandardOutput("quenlor-boxsim", 0);
}
