#include "ledger/ledger_files.h"

#include <filesystem>
#include <system_error>

#include "ledger/ledger_text.h"

namespace quenlor::ledger {

namespace fs = std::filesystem;

std::vector<std::string> LedgerFiles(const std::string& location) {
    if (location.empty() || IsServerLocation(location)) {
        return {};
    }
    // On Windows the journal; names of SQLite's companions are harmless there.
    return {location, location + "-wal", location + "-shm", location + "-journal"};
}

std::vector<std::string> OwnFiles(const std::string& location, const std::string& spoolPath) {
    std::vector<std::string> files = LedgerFiles(location);
    if (!spoolPath.empty()) {
        files.push_back(spoolPath);
    }
    return files;
}

namespace {

// Names compared as the file system would find them, for files that do not exist (yet).
fs::path Spelled(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(path), error);
    return error ? fs::path(path).lexically_normal() : absolute.lexically_normal();
}

}  // namespace

bool IsAnyOf(const std::string& path, const std::vector<std::string>& files) {
    if (path.empty()) {
        return false;
    }
    const fs::path asked = Spelled(path);
    for (const std::string& file : files) {
        // equivalent() compares device and inode (stat on POSIX): no descriptor is opened.
        std::error_code error;
        if (fs::equivalent(fs::path(path), fs::path(file), error) && !error) {
            return true;
        }
        if (asked == Spelled(file)) {
            return true;
        }
    }
    return false;
}

bool IsLedgerFile(const std::string& path, const std::string& location) {
    return IsAnyOf(path, LedgerFiles(location));
}

std::string LedgerFileRefusal(const std::string& path) {
    return "这是烧写记录的文件, 不能作为串号列表或导出文件: " + path;
}

}  // namespace quenlor::ledger
