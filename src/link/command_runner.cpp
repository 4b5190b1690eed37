/*
 * Keeps one runner for the whole process, built on first use.
 */
#include "link/command_runner.h"

namespace quenlor {

CommandRunner& SystemRunner() {
    static SystemCommandRunner runner;
    return runner;
}

}  // namespace quenlor
