// Many runners at once: each child sees only its own three standard descriptors, and
// every child is reaped.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "child_program.h"
#include "link/run_command.h"

namespace quenlor {
namespace {

// The iterator's own descriptor on the folder is counted too. That adds the same one to each
// count, so two counts can still be compared.
size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST(RunCommandThreads, ConcurrentCallsLeakNothing) {
    const size_t before = OpenDescriptors();
    constexpr int kThreads = 8;
    constexpr int kCallsEach = 40;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < kCallsEach; ++i) {
                // Neighbouring threads start on opposite commands: at i = 0 thread 0 lists
                // descriptors while thread 1 echoes arguments. A pipe end leaked from another
                // thread's call would show up as an extra number in the listing.
                const bool listing = (i + t) % 2 == 0;
                const CommandResult result =
                    RunCommand(test::ChildProgram() + (listing ? " fds" : " args x y"));
                const std::string expected = listing ? "0 1 2 \n" : "[x]\n[y]\n";
                if (!result.Started || result.Output != expected) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(OpenDescriptors(), before);
    errno = 0;
    // With WNOHANG, a child still running would give 0 and an unreaped one its pid; -1 with ECHILD
    // means no child is left at all.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child was left unreaped";
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace quenlor
