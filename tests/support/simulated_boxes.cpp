/*
 * Turns the box specs into one command line, runs the simulator with it and steers that process by
 * signals. Spawn waits for the ready line on the process's standard output, PowerCut freezes it,
 * and Stop ends and reaps it. The process and this object otherwise meet only in the box folders:
 * the query methods read the files there afresh on each call, so they work while the simulator
 * runs and after Stop. pid_ is above zero exactly while there is a child still to be reaped.
 */
#include "simulated_boxes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "boxsim/box_layout.h"

extern char** environ;

namespace quenlor::test {
namespace {

constexpr auto kReadyWait = std::chrono::seconds(15);
constexpr auto kStopWait = std::chrono::seconds(5);

// A file that is missing or cannot be opened reads as an empty string, which callers pass on as
// "nothing stored".
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A final newline adds no empty entry: "a\nb\n" gives two lines and an empty text none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void AddReadBackFaults(const BoxSpec& spec, std::vector<std::string>& args) {
    if (spec.LoseWrites) {
        args.push_back("--lose-writes");
    }
    if (spec.NoHexDump) {
        args.push_back("--no-hexdump");
    }
}

// The later identity values are passed only together with a positive ChangeAfterRounds; without it
// they are dropped here.
void AddShellFaults(const BoxSpec& spec, std::vector<std::string>& args) {
    if (spec.NotRoot) {
        args.push_back("--not-root");
    }
    if (!spec.MissingTool.empty()) {
        args.insert(args.end(), {"--missing-tool", spec.MissingTool});
    }
    if (spec.DropAt > 0) {
        args.insert(args.end(), {"--drop-at", std::to_string(spec.DropAt)});
    }
    if (spec.ChangeAfterRounds > 0) {
        args.insert(args.end(), {"--changes-after", std::to_string(spec.ChangeAfterRounds)});
        for (const auto& [option, value] : {std::pair{"--later-equipment", &spec.LaterEquipment},
                                            std::pair{"--later-build-id", &spec.LaterBuildId},
                                            std::pair{"--later-model", &spec.LaterModel},
                                            std::pair{"--later-cid", &spec.LaterCid}}) {
            if (!value->empty()) {
                args.insert(args.end(), {option, *value});
            }
        }
    }
}

void AddLinkFaults(const BoxSpec& spec, std::vector<std::string>& args) {
    if (spec.DenyAuth) {
        args.push_back("--deny-auth");
    }
    if (spec.DropAtConnect) {
        args.push_back("--drop-at-connect");
    }
    if (!spec.HangOn.empty()) {
        args.insert(args.end(), {"--hang-on", spec.HangOn});
    }
}

std::vector<std::string> BoxArguments(const BoxSpec& spec, const std::filesystem::path& folder) {
    std::string where = spec.Address + ":";
    for (std::size_t i = 0; i < spec.Ports.size(); ++i) {
        where += (i ? "," : "") + std::to_string(spec.Ports[i]);
    }
    std::vector<std::string> args{"--box", where, "--dir", folder.string()};
    // An empty value leaves the whole option out, so the simulator can tell "not set" from a
    // value.
    const auto text = [&args](const char* option, const std::string& value) {
        if (!value.empty()) {
            args.insert(args.end(), {option, value});
        }
    };
    text("--equipment", spec.Equipment);
    text("--build-id", spec.BuildId);
    text("--model", spec.Model);
    text("--drop-on", spec.DropOn);
    text("--user", spec.User);
    text("--adb-keys", spec.AdbKeys);
    text("--cid", spec.Cid);
    text("--cpu-serial", spec.CpuSerial);
    if (spec.NoCid) {
        args.push_back("--no-cid");
    }
    if (spec.DelayMs > 0) {
        args.insert(args.end(), {"--delay-ms", std::to_string(spec.DelayMs)});
    }
    if (spec.DenyDataLocal) {
        args.push_back("--deny-data-local");
    }
    if (spec.StbPort) {
        args.push_back("--stb-port");
    }
    if (spec.Mute) {
        args.push_back("--mute");
    }
    AddReadBackFaults(spec, args);
    AddLinkFaults(spec, args);
    AddShellFaults(spec, args);
    return args;
}

}  // namespace

SimulatedBoxes::SimulatedBoxes(std::vector<BoxSpec> boxes) : specs_(std::move(boxes)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quenlor-boxes-XXXXXX");
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "cannot make a temporary folder";
        return;
    }
    // Set only once the folder exists: the destructor takes an empty root_ to mean there is
    // nothing to remove.
    root_ = pattern;
    // Under root a box's shell runs as an unprivileged user, who must pass this folder to
    // reach its box's folder (it still cannot list it).
    chmod(root_.c_str(), 0711);
    // Index i names the same box in folders_ and specs_. The names depend on the index alone, so a
    // restart finds each box's earlier files.
    for (std::size_t i = 0; i < specs_.size(); ++i) {
        folders_.push_back(root_ / ("box" + std::to_string(i)));
    }
    Spawn();
}

bool SimulatedBoxes::Restart() {
    Stop();
    error_.clear();
    Spawn();
    return ready_;
}

// Expects no running child, since pid_ is overwritten. On failure error_ says why and ready_ stays
// false.
void SimulatedBoxes::Spawn() {
    ready_ = false;
    std::vector<std::string> argv{QUENLOR_BIN_DIR "/quenlor-boxsim"};
    for (std::size_t i = 0; i < specs_.size(); ++i) {
        const auto args = BoxArguments(specs_[i], folders_[i]);
        argv.insert(argv.end(), args.begin(), args.end());
    }

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "cannot make a pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // These pointers lead into argv's strings, so argv must not change from here until the spawn.
    std::vector<char*> args;
    for (std::string& a : argv) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a simulator that dies early gives end of file at once
    // instead of using up the whole of kReadyWait.
    close(fds[1]);
    if (spawned != 0) {
        pid_ = -1;
        close(fds[0]);
        error_ = "cannot start " + argv[0];
        return;
    }

    std::string printed;
    const auto deadline = std::chrono::steady_clock::now() + kReadyWait;
    while (printed.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // Short waits let the loop look at the deadline again even when the simulator prints
        // nothing.
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        printed.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    // The ready line must be the very first output. Anything else printed, or silence until the
    // deadline, counts as a failure and goes into error_.
    ready_ = printed.rfind("ready\n", 0) == 0;
    if (!ready_) {
        error_ = "quenlor-boxsim did not get ready: " + printed;
        Stop();
    }
}

// The process has to end before its folders go, or it could still write into them. The error_code
// overload keeps a failed removal from throwing out of the destructor.
SimulatedBoxes::~SimulatedBoxes() {
    Stop();
    if (!root_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
}

// Sends SIGUSR1 and waits until the simulator is reported as stopped, not ended: a frozen process
// keeps its sockets but answers nothing. Calling it again once dark returns true without a signal;
// with no process running it returns false.
bool SimulatedBoxes::PowerCut() {
    if (pid_ <= 0 || dark_) {
        return dark_;
    }
    kill(pid_, SIGUSR1);
    int status = 0;
    // WUNTRACED makes waitpid report a stopped child too; without it this would wait for an exit.
    // If the simulator ends instead, it has been reaped here, so pid_ is cleared and the result is
    // false.
    while (waitpid(pid_, &status, WUNTRACED) == pid_) {
        if (WIFSTOPPED(status)) {
            dark_ = true;
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            pid_ = -1;
            break;
        }
    }
    return dark_;
}

// Does nothing when no child is left, so the destructor may follow an explicit Stop and
// StoppedCleanly keeps its answer.
void SimulatedBoxes::Stop() {
    if (pid_ <= 0) {
        return;
    }
    if (dark_) {
        // A stopped process takes no SIGTERM; its connections end only now.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        dark_ = false;
        stoppedCleanly_ = false;
        pid_ = -1;
        return;
    }
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopWait;
    int status = 0;
    bool killed = false;
    // Zero means the child is still running. It is asked every 10 ms until kStopWait has passed,
    // then killed.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // killed counts separately because the process may exit with 0 just before the SIGKILL reaches
    // it, which is still too late.
    stoppedCleanly_ = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Once reaped, the number may be given to another process, so it must not be signalled again.
    pid_ = -1;
}

// A range running past the end is cut short: offset 90 and length 32 in a 100-byte file give 10
// bytes. The check on offset returns an empty string where substr would throw.
std::string SimulatedBoxes::PartitionBytes(std::size_t box, const std::string& partition,
                                           std::size_t offset, std::size_t length) const {
    const std::string all = ReadFile(boxsim::PartitionPath(Folder(box), partition));
    return offset < all.size() ? all.substr(offset, length) : std::string();
}

std::string SimulatedBoxes::StoredKey(std::size_t box, const std::string& store,
                                      const std::string& name) const {
    return ReadFile(boxsim::StoredKeyPath(Folder(box), store, name));
}

// Tells a key stored with no bytes from one never stored; StoredKey returns an empty string for
// both.
bool SimulatedBoxes::HasStoredKey(std::size_t box, const std::string& store,
                                  const std::string& name) const {
    return std::filesystem::exists(boxsim::StoredKeyPath(Folder(box), store, name));
}

std::string SimulatedBoxes::ToolValue(std::size_t box, const std::string& tool,
                                      const std::string& field) const {
    return ReadFile(boxsim::ToolValuePath(Folder(box), tool, field));
}

std::vector<std::string> SimulatedBoxes::ToolCalls(std::size_t box, const std::string& tool) const {
    return Lines(ReadFile(boxsim::ToolLogPath(Folder(box), tool)));
}

// Strips line ends only, so the result compares equal to a plain CID string.
std::string SimulatedBoxes::CidOf(std::size_t box) const {
    std::string cid = ReadFile(boxsim::CidPath(Folder(box)));
    while (!cid.empty() && (cid.back() == '\n' || cid.back() == '\r')) {
        cid.pop_back();
    }
    return cid;
}

// Each file holds one command. A folder that cannot be opened gives an empty list, as ec takes the
// error instead of an exception.
std::vector<std::string> SimulatedBoxes::CommandLog(std::size_t box) const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(boxsim::CommandLogDir(Folder(box)), ec)) {
        files.push_back(entry.path());
    }
    // Directory iteration has no set order; the order of the commands comes from sorting the file
    // names as text.
    std::sort(files.begin(), files.end());
    std::vector<std::string> commands;
    for (const auto& file : files) {
        commands.push_back(ReadFile(file));
    }
    return commands;
}

}  // namespace quenlor::test
