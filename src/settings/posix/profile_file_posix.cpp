#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "settings/locked_file.h"
#include "settings/profile_file.h"

namespace quenlor {

namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }
    // close() reports late write errors (NFS, full disk), so its result counts.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of symbolic links ends at, existing or not, so that a rename replaces it
// rather than the link; nothing for a loop.
std::optional<std::string> FollowLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
            return std::nullopt;
        }
        std::string next(target.data(), static_cast<std::size_t>(n));
        path = next.front() == '/' ? next : DirectoryOf(path) + "/" + next;
    }
    return std::nullopt;
}

// Temporary files are named FILE.PID.N.tmp: those of processes that no longer run are
// leftovers of a writer killed between creating and renaming its file.
void RemoveLeftovers(const std::string& target) {
    const std::string directory = DirectoryOf(target);
    const std::string prefix = NameOf(target) + ".";
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) {
            continue;
        }
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const auto dot = middle.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == middle.size() ||
            middle.find_first_not_of("0123456789.") != std::string::npos ||
            middle.find('.', dot + 1) != std::string::npos || dot > 9) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::atol(middle.substr(0, dot).c_str()));
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) {
            continue;
        }
        ::unlink((directory + "/" + name).c_str());
    }
    ::closedir(dir);
}

bool Replace(const std::string& target, const std::string& bytes, bool exists) {
    struct stat st {};
    if (exists && ::stat(target.c_str(), &st) != 0) {
        return false;
    }
    // A file without write bits counts as read-only even for root, as the read-only
    // attribute does on Windows.
    if (exists && ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) {
        return false;
    }
    static std::atomic<unsigned> counter{0};
    const std::string temp = target + "." + std::to_string(::getpid()) + "." +
                             std::to_string(counter.fetch_add(1)) + ".tmp";
    Descriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.Get() < 0) {
        return false;
    }
    if (exists) {
        // Keep the old file's owner and permissions; a failure here is not worth losing the
        // write.
        [[maybe_unused]] const int owned = ::fchown(fd.Get(), st.st_uid, st.st_gid);
        (void)::fchmod(fd.Get(), st.st_mode & 07777);
    }
    const bool written = detail::WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0 && fd.Close();
    if (!written || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself survive a power cut; the data is already on disk.
    Descriptor dir(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) {
        (void)::fsync(dir.Get());
    }
    return true;
}

bool Writable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 &&
           ::access(path.c_str(), W_OK) == 0;
}

// A shared bench folder that the operator may not write, holding a config.ini they may: no
// lock file or temporary file can be made beside it, so the file is rewritten in place, as
// the platform's own profile writer edits it. It holds the lock file when one lies there (a
// writer that renames waits for it), and a lock on config.ini itself against other writers
// in place. A crash in the middle may leave the file cut short: the price of the folder.
FileEdit EditInPlace(const std::string& target, std::size_t limit,
                     const std::function<std::optional<std::string>(const std::string&)>& edit) {
    FileEdit result;
    result.Read = FileBytes::State::Unreadable;
    struct stat lockStat {};
    std::optional<LockedFile> beside;
    if (::stat((target + ".lock").c_str(), &lockStat) == 0) {
        beside.emplace(target + ".lock", LockedFile::Mode::Shared);
        if (!beside->Locked()) {
            return result;
        }
    }
    Descriptor fd(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return result;
    }
    while (::flock(fd.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            return result;
        }
    }
    const FileBytes old = ReadWholeFile(target, limit);
    result.Read = old.Status;
    if (old.Status != FileBytes::State::Read) {
        return result;
    }
    const auto updated = edit(old.Bytes);
    result.Stored = updated && ::lseek(fd.Get(), 0, SEEK_SET) == 0 &&
                    detail::WriteAll(fd.Get(), *updated) &&
                    ::ftruncate(fd.Get(), static_cast<off_t>(updated->size())) == 0 &&
                    ::fsync(fd.Get()) == 0 && fd.Close();
    return result;
}

}  // namespace

FileBytes ReadWholeFile(const std::string& path, std::size_t limit) {
    using State = FileBytes::State;
    // Without O_NONBLOCK, opening a FIFO waits for a writer for ever.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int error = errno;
        const bool missing = error == ENOENT || error == ENOTDIR;
        return {missing ? State::Missing : State::Unreadable, {}, error};
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        return {State::Unreadable, {}, errno};
    }
    if (S_ISDIR(st.st_mode)) {
        return {State::Unreadable, {}, EISDIR};
    }
    if (!S_ISREG(st.st_mode)) {
        return {State::NotRegular, {}, 0};
    }
    if (static_cast<std::size_t>(st.st_size) > limit) {
        return {State::TooLarge, {}, 0};
    }
    // The file may grow while it is read: one byte past the cap is enough to know.
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const std::size_t room = limit + 1 - bytes.size();
        const ssize_t n = ::read(fd.Get(), buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {State::ReadError, std::move(bytes), errno};
        }
        if (n == 0) {
            return {State::Read, std::move(bytes), 0};
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > limit) {
            return {State::TooLarge, {}, 0};
        }
    }
}

FileEdit EditFileLocked(const std::string& path, std::size_t limit,
                        const std::function<std::optional<std::string>(const std::string&)>& edit) {
    FileEdit result;
    const auto target = FollowLinks(path);
    if (!target) {
        result.Read = FileBytes::State::Unreadable;
        return result;
    }
    if (::access(DirectoryOf(*target).c_str(), W_OK) != 0 && Writable(*target)) {
        return EditInPlace(*target, limit, edit);
    }
    const LockedFile lock(*target + ".lock", LockedFile::Mode::Exclusive);
    if (!lock.Locked()) {
        result.Read = FileBytes::State::Unreadable;
        return result;
    }
    RemoveLeftovers(*target);
    const FileBytes old = ReadWholeFile(*target, limit);
    result.Read = old.Status;
    if (old.Status != FileBytes::State::Read && old.Status != FileBytes::State::Missing) {
        return result;
    }
    const auto updated = edit(old.Bytes);
    result.Stored = updated && Replace(*target, *updated, old.Status == FileBytes::State::Read);
    return result;
}

std::string_view NativeLineEnd() {
    return "\n";
}

}  // namespace quenlor
