/*
 * Words the message for a file refused by size or kind; the cap is shifted down to whole
 * megabytes, 4194304 showing as 4.
 */
#include "settings/profile_file.h"

namespace quenlor {

std::string RefusedFileText(const std::string& path, FileBytes::State state, std::size_t limit) {
    switch (state) {
        case FileBytes::State::TooLarge:
            return "文件过大: " + path + " (超过 " + std::to_string(limit >> 20) + " MB)";
        case FileBytes::State::NotRegular:
            return "不是普通文件: " + path;
        default:
            return {};
    }
}

}  // namespace quenlor
