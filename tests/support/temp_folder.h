#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it on
// destruction. Path() is empty when it could not be made.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quenlor::test {

class TempFolder {
  public:
    // mode: the folder's permissions (mkdtemp makes it 0700).
    explicit TempFolder(mode_t mode = 0700) {
        std::string pattern = std::filesystem::temp_directory_path() / "quenlor-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr && chmod(pattern.c_str(), mode) == 0) {
            path_ = pattern;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace quenlor::test
