#include "box_user.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "box_layout.h"
#include "box_options.h"
#include "box_shell.h"

namespace quenlor::boxsim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultUser = "nobody";

// Runs in a forked child of a threaded process: async-signal-safe calls only. Null when the
// process now runs as user with no other group, otherwise the step that failed.
const char* DropTo(const BoxUser& user) {
    if (setgroups(1, &user.Gid) != 0) {
        return "setgroups";
    }
    if (setgid(user.Gid) != 0) {
        return "setgid";
    }
    if (setuid(user.Uid) != 0) {
        return "setuid";
    }
    // Root must be gone for good, not just set aside.
    if (getuid() != user.Uid || geteuid() != user.Uid || getgid() != user.Gid ||
        getegid() != user.Gid || setuid(0) == 0) {
        return "checking the dropped ids";
    }
    return nullptr;
}

void WriteText(int fd, const char* text) {
    const std::size_t length = std::strlen(text);
    std::size_t written = 0;
    while (written < length) {
        const ssize_t n = write(fd, text + written, length - written);
        if (n <= 0 && errno != EINTR) {
            return;
        }
        written += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

[[noreturn]] void FailChild(int fd, const char* what) {
    WriteText(fd, "quenlor-boxsim: ");
    WriteText(fd, what);
    WriteText(fd, " failed: ");
    WriteText(fd, strerrordesc_np(errno));  // unlike strerror, no locale and no lock
    WriteText(fd, "\n");
    _exit(127);
}

// Gives the regular files in the open folder (and, when deep, every folder and file below)
// to user. A link is never followed, so nothing outside the folder changes owner.
bool GiveEntries(int dirFd, const BoxUser& user, bool deep) {
    const int listFd = dup(dirFd);
    DIR* list = listFd < 0 ? nullptr : fdopendir(listFd);
    if (list == nullptr) {
        if (listFd >= 0) {
            close(listFd);
        }
        return false;
    }
    bool done = true;
    while (const dirent* entry = readdir(list)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        struct stat st {};
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            done = false;
        } else if (S_ISREG(st.st_mode)) {
            done = fchownat(dirFd, name, user.Uid, user.Gid, AT_SYMLINK_NOFOLLOW) == 0 && done;
        } else if (S_ISDIR(st.st_mode) && deep) {
            const int sub = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            done = sub >= 0 && fchown(sub, user.Uid, user.Gid) == 0 &&
                   GiveEntries(sub, user, true) && done;
            if (sub >= 0) {
                close(sub);
            }
        }
    }
    closedir(list);
    return done;
}

// The parts of a box's folder its shell writes: the folder itself when deep (a folder of the
// shell's own), else only the files in it (the simulator keeps the folder, so the shell cannot
// put a link where the simulator reads or writes).
std::string GiveFolder(const fs::path& path, const BoxUser& user, bool deep) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool done =
        fd >= 0 && (!deep || fchown(fd, user.Uid, user.Gid) == 0) && GiveEntries(fd, user, deep);
    const int error = errno;
    if (fd >= 0) {
        close(fd);
    }
    return done ? std::string()
                : "cannot give " + path.string() + " to " + user.Name + ": " + std::strerror(error);
}

}  // namespace

std::optional<BoxUser> ResolveBoxUser(const std::string& name, uid_t euid, std::string& error) {
    if (euid != 0) {
        return std::nullopt;
    }
    const std::string wanted = name.empty() ? kDefaultUser : name;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwnam_r(wanted.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        error = "no user " + wanted + " on this machine (--user)";
        return std::nullopt;
    }
    if (found->pw_uid == 0) {
        error = "--user " + wanted + " is root; a box's shell runs as an unprivileged user";
        return std::nullopt;
    }
    return BoxUser{wanted, found->pw_uid, found->pw_gid};
}

std::string HandOverBoxFolder(const BoxConfig& config, const fs::path& selfPath) {
    if (!config.RunAs) {
        return {};
    }
    const BoxUser& user = *config.RunAs;
    const fs::path& dir = config.Dir;
    for (const auto& [path, deep] :
         {std::pair{dir / "dev" / "block", false}, std::pair{UnifykeysDir(dir), false},
          std::pair{AmlKeysDir(dir), false}, std::pair{dir / "tools", true},
          std::pair{DataLocalPath(dir), true}}) {
        if (std::string error = GiveFolder(path, user, deep); !error.empty()) {
            return error;
        }
    }

    // A folder above the box's that the user cannot pass would break every command: say so
    // now rather than in each command's output.
    const std::string dataLocal = DataLocalPath(dir).string();
    const std::string tool = (ToolBinDir(dir) / "getprop").string();
    const std::string shell = BoxShellPath();
    const pid_t pid = fork();
    if (pid == 0) {
        if (DropTo(user) != nullptr) {
            _exit(1);
        }
        if (access(dataLocal.c_str(), W_OK | X_OK) != 0) {
            _exit(2);
        }
        _exit(access(tool.c_str(), X_OK) != 0 ? 3 : access(shell.c_str(), X_OK) != 0 ? 4 : 0);
    }
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    switch (code) {
        case 0:
            return {};
        case 1:
            return "cannot switch to user " + user.Name;
        case 2:
            return "user " + user.Name + " cannot write " + dataLocal +
                   " (every folder above the box's must be open to it: chmod o+x)";
        case 3:
            return "user " + user.Name + " cannot run " + selfPath.string() + " through " + tool +
                   " (every folder above it must be open to it: chmod o+x)";
        case 4:
            return "user " + user.Name + " cannot run " + shell;
        default:
            return "cannot check what user " + user.Name + " may do";
    }
}

int StartBoxProcess(const char* program, char* const argv[], char* const envp[], int output,
                    const char* dir, const std::optional<BoxUser>& user, pid_t& pid) {
    pid = fork();
    if (pid < 0) {
        return errno;
    }
    if (pid == 0) {
        setpgid(0, 0);
        // The simulator blocks its stop signals and ignores SIGPIPE; a box's shell does not.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &byDefault, nullptr);
        const int input = open("/dev/null", O_RDONLY);
        if (input < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
            dup2(output, STDERR_FILENO) < 0) {
            _exit(127);
        }
        if (input > STDERR_FILENO) {
            close(input);
        }
        if (user) {
            if (const char* step = DropTo(*user)) {
                FailChild(STDERR_FILENO, step);
            }
        }
        if (chdir(dir) != 0) {
            FailChild(STDERR_FILENO, "chdir");
        }
        execve(program, argv, envp);
        FailChild(STDERR_FILENO, "execve");
    }
    // Also here, so that a kill of the group right after the start cannot miss the child.
    setpgid(pid, pid);
    return 0;
}

}  // namespace quenlor::boxsim
