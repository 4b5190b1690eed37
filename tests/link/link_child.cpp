// A child for the command runner's tests: each mode writes a known pattern to its
// standard output and error, or reports what it received from its parent.
#include <dirent.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Write(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0) {
            std::exit(3);
        }
        done += static_cast<size_t>(wrote);
    }
}

void Pause() {
    ::usleep(150 * 1000);
}

// Until the reader has taken everything written so far (at most 5 s), so the next write
// lands in a read of its own.
void AwaitDrained(int fd) {
    for (int i = 0; i < 500; ++i) {
        int pending = 0;
        if (::ioctl(fd, FIONREAD, &pending) != 0 || pending == 0) {
            return;
        }
        ::usleep(10 * 1000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "env") {  // the value of the variable named next, or "(unset)"
        const char* value = argc > 2 ? std::getenv(argv[2]) : nullptr;
        Write(1, value != nullptr ? value : "(unset)");
    } else if (mode == "hang") {  // says so, then never ends by itself
        Write(1, "hanging\n");
        for (;;) {
            ::pause();
        }
    } else if (mode == "flood") {  // 3 MiB of 'x'
        Write(1, std::string(3 * 1024 * 1024, 'x'));
    } else if (mode == "args") {  // every argument after the mode, bracketed, one per line
        for (int i = 2; i < argc; ++i) {
            Write(1, std::string("[") + argv[i] + "]\n");
        }
    } else if (mode == "stderr") {
        Write(2, "only on standard error\r\r\n  ");
    } else if (mode == "interleave") {  // pauses keep each piece in a read of its own
        for (int i = 0; i < 3; ++i) {
            Write(1, "out" + std::to_string(i) + "\n");
            Pause();
            Write(2, "err" + std::to_string(i) + "\n");
            Pause();
        }
    } else if (mode == "big") {  // 10000 bytes: digits in a pattern that shows a repeat
        std::string text;
        for (int i = 0; text.size() < 10000; ++i) {
            text += std::to_string(i % 1000000) + ",";
        }
        text.resize(10000);
        Write(1, text);
    } else if (mode == "zero") {
        Write(1, std::string("abc\0def", 7));
        AwaitDrained(1);
        Write(1, "ghi");
    } else if (mode == "fds") {  // open descriptors, without the one that lists them
        DIR* folder = ::opendir("/proc/self/fd");
        if (folder == nullptr) {
            return 4;
        }
        std::vector<int> fds;
        while (const dirent* entry = ::readdir(folder)) {
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(folder)) {
                fds.push_back(std::atoi(entry->d_name));
            }
        }
        ::closedir(folder);
        std::sort(fds.begin(), fds.end());
        std::string text;
        for (int fd : fds) {
            text += std::to_string(fd) + " ";
        }
        Write(1, text + "\n");
    } else if (mode == "stdin") {
        char target[256] = {};
        const ssize_t length = ::readlink("/proc/self/fd/0", target, sizeof target - 1);
        Write(1, length > 0 ? std::string(target, static_cast<size_t>(length)) : "none");
    } else {
        return 2;
    }
    return 0;
}
