#pragma once
// The runner tests' child program, named by its full path.
#include <string>

namespace quenlor::test {

inline std::string ChildProgram() {
    return std::string(QUENLOR_BIN_DIR) + "/link_child";
}

}  // namespace quenlor::test
