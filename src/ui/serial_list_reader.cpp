#include "ui/serial_list_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace quenlor::ui {

namespace {

std::string CauseText(int error) {
    char buffer[256] = {};
#ifdef _WIN32
    if (strerror_s(buffer, sizeof buffer, error) != 0) {
        return "error " + std::to_string(error);
    }
    return buffer;
#else
    // Keeps working whichever strerror_r the C library declares.
    const auto result = strerror_r(error, buffer, sizeof buffer);
    if constexpr (std::is_same_v<std::remove_cv_t<decltype(result)>, char*>) {
        return result;
    } else {
        return result == 0 ? std::string(buffer) : "error " + std::to_string(error);
    }
#endif
}

std::string OpenError(const std::string& path, int error) {
    return "无法打开文件 " + path + ": " + CauseText(error);
}

std::string ReadError(const std::string& path, int error) {
    return "读取文件 " + path + " 时出错: " + CauseText(error);
}

bool IsDirectory(std::FILE* file) {
#ifdef _WIN32
    struct _stat64 st {};
    return _fstat64(_fileno(file), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
#else
    struct stat st {};
    return ::fstat(::fileno(file), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

class LineCollector {
  public:
    explicit LineCollector(std::vector<std::string>& lines) : lines_(lines) {}

    void Add(const char* data, std::size_t size) {
        const char* end = data + size;
        if (atStart_ && size > 0) {
            atStart_ = false;
            constexpr std::string_view bom = "\xEF\xBB\xBF";
            if (std::string_view(data, size).starts_with(bom)) {
                data += bom.size();
            }
        }
        while (data < end) {
            const auto* nl = static_cast<const char*>(
                std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
            if (nl == nullptr) {
                current_.append(data, end);
                return;
            }
            current_.append(data, nl);
            EndLine(true);
            data = nl + 1;
        }
    }

    // A last line without a line end is still a line.
    void Finish() { EndLine(false); }

  private:
    void EndLine(bool atLineFeed) {
        if (atLineFeed && !current_.empty() && current_.back() == '\r') {
            current_.pop_back();
        }
        if (!current_.empty()) {
            lines_.push_back(std::move(current_));
        }
        current_.clear();
    }

    std::vector<std::string>& lines_;
    std::string current_;
    bool atStart_ = true;
};

}  // namespace

SerialListRead ReadSerialList(const std::string& path) {
    SerialListRead result;
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        result.Error = OpenError(path, errno != 0 ? errno : ENOENT);
        return result;
    }
    if (IsDirectory(file.get())) {
        result.Error = OpenError(path, EISDIR);
        return result;
    }
    LineCollector lines(result.Lines);
    errno = 0;
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        lines.Add(buffer, got);
        if (got < sizeof buffer) {
            break;
        }
    }
    if (std::ferror(file.get())) {
        const int error = errno != 0 ? errno : EIO;
        result.Error = ReadError(path, error);
        // Rows read before the failure stay; the partial line after them is dropped.
        return result;
    }
    lines.Finish();
    return result;
}

}  // namespace quenlor::ui
