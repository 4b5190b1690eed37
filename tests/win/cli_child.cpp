#include "cli_child.h"

#include <windows.h>

#include <fstream>
#include <iterator>

namespace quenlor::wintest {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::path ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

}  // namespace

CliChild::CliChild(const fs::path& folder, const std::string& arguments)
    : out_(folder / "out.txt"), err_(folder / "err.txt") {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Shared for reading, so the test can follow what a running child prints.
    auto open = [&](const fs::path& path) {
        return CreateFileA(path.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = open(out_);
    startup.hStdError = open(err_);
    std::string line = "\"" + (ProgramFolder() / "quenlor-cli.exe").string() + "\" " + arguments;
    PROCESS_INFORMATION child{};
    const std::string directory = folder.string();
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, directory.c_str(),
                       &startup, &child)) {
        CloseHandle(child.hThread);
        process_ = child.hProcess;
    }
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
}

CliChild::~CliChild() {
    if (process_ != nullptr) {
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 10000);
        }
        CloseHandle(process_);
    }
}

bool CliChild::Running() const {
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::string CliChild::OutSoFar() const {
    return Slurp(out_);
}

CliRun CliChild::Wait(unsigned long timeoutMs) {
    CliRun run;
    if (process_ != nullptr && WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 1;
        GetExitCodeProcess(process_, &code);
        run.ExitCode = code;
    }
    run.Out = Slurp(out_);
    run.Err = Slurp(err_);
    return run;
}

}  // namespace quenlor::wintest
