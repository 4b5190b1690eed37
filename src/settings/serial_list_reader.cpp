/*
 * Reads a serial list into one string for each non-empty line, with an error text in the
 * operator's language when the file cannot be used. The file is fetched whole under a size cap,
 * its status picks the outcome, and a collector cuts the bytes into lines. Lines and an error can
 * come back together when reading fails partway.
 */
#include "settings/serial_list_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "settings/profile_file.h"

namespace quenlor {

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
    // The GNU form returns a pointer to the message, which need not lie in buffer, so the pointer
    // is what counts; the POSIX form returns a status and fills buffer.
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

// Cuts blocks of bytes into lines, holding an unfinished line in current_ from one Add to the
// next. Without a closing Finish that line is not stored. The vector is borrowed and must outlive
// the collector.
class LineCollector {
  public:
    explicit LineCollector(std::vector<std::string>& lines) : lines_(lines) {}

    void Add(const char* data, std::size_t size) {
        const char* end = data + size;
        // The mark is looked for only in the first non-empty block and must lie wholly inside it.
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
        // A CR goes only as part of CR LF: "A1\r" at the very end of the file, without a line
        // feed, keeps it.
        if (atLineFeed && !current_.empty() && current_.back() == '\r') {
            current_.pop_back();
        }
        if (!current_.empty()) {
            lines_.push_back(std::move(current_));
        }
        // A moved-from string has unspecified content, so it is cleared before the next line is
        // gathered.
        current_.clear();
    }

    std::vector<std::string>& lines_;
    std::string current_;
    bool atStart_ = true;
};

}  // namespace

SerialListRead ReadSerialList(const std::string& path) {
    SerialListRead result;
    const FileBytes file = ReadWholeFile(path, kSerialListLimit);
    LineCollector lines(result.Lines);
    switch (file.Status) {
        case FileBytes::State::Read:
            lines.Add(file.Bytes.data(), file.Bytes.size());
            lines.Finish();
            break;
        case FileBytes::State::ReadError:
            // Rows read before the failure stay; the partial line after them is dropped.
            lines.Add(file.Bytes.data(), file.Bytes.size());
            // With "A1\nB2\nC" read before the failure, A1 and B2 are returned and C stays behind
            // in the collector.
            result.Error = ReadError(path, file.Error);
            break;
        case FileBytes::State::Missing:
        case FileBytes::State::Unreadable:
            // An error of 0 would read as success in the message, so ENOENT stands in for it.
            result.Error = OpenError(path, file.Error != 0 ? file.Error : ENOENT);
            break;
        case FileBytes::State::NotRegular:
        case FileBytes::State::TooLarge:
            result.Error = RefusedFileText(path, file.Status, kSerialListLimit);
            break;
    }
    return result;
}

}  // namespace quenlor
