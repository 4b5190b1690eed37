#pragma once
// quenlor-cli.exe, the one beside the test program, started in a folder of the test's with its
// stdout and stderr going to files there: run to its end, or left running while the test
// watches what it has printed so far. No windows.h here: the socket tests include winsock2.h
// first.
#include <filesystem>
#include <string>

namespace quenlor::wintest {

struct CliRun {
    unsigned long ExitCode = 1;  // 1 too when it could not be started or did not end in time
    std::string Out;
    std::string Err;
};

class CliChild {
  public:
    CliChild(const std::filesystem::path& folder, const std::string& arguments);
    ~CliChild();  // a child still running is ended: a failed test leaves nothing behind
    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    bool Started() const { return process_ != nullptr; }
    bool Running() const;
    std::string OutSoFar() const;
    // Until it ends, at most timeoutMs; then what it printed and its exit code.
    CliRun Wait(unsigned long timeoutMs = 120000);

  private:
    std::filesystem::path out_;
    std::filesystem::path err_;
    void* process_ = nullptr;  // the child's process handle
};

inline CliRun RunCli(const std::filesystem::path& folder, const std::string& arguments) {
    return CliChild(folder, arguments).Wait();
}

}  // namespace quenlor::wintest
