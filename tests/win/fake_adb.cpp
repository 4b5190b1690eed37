// A stand-in for adb.exe in the Windows tests. It lies next to the test executables, where
// the platform looks first for a program named without a path. It records the command line
// it was started with and the arguments its C runtime made of it, then answers as the
// test's script says. Every text in both files is hex-encoded, so any byte can pass.
//
// QUENLOR_FAKE_ADB_RECORD: file to append to: "run <line>\n", "env <ANDROID_SERIAL>\n", then
//   one "arg <argument>\n" for each argument after the program name.
// QUENLOR_FAKE_ADB_SCRIPT: blocks, each started by "when <text>" ("when -" matches any
//   line), optionally followed by "box <endpoint>" (only lines sent with that ANDROID_SERIAL);
//   the first block whose text occurs in the command line runs its actions
//   ("out <bytes>", "err <bytes>", "sleep <ms>", "read -": wait until the reader has taken
//   everything written so far, "await <file>": wait up to 60 s for the file to exist, else end
//   at once with exit code 1, "exit <code>"), then the program ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fake_adb_hex.h"

namespace {

using quenlor::wintest::FromHex;
using quenlor::wintest::ToHex;

// Long enough for a test whose gate opens only after many wine process starts on a loaded
// machine; reached only when the test never opens it.
constexpr int kAwaitLimitMs = 60000;

void Record(const char* path, const std::string& line, int argc, char** argv) {
    std::string text = "run " + ToHex(line) + "\n";
    const char* serial = std::getenv("ANDROID_SERIAL");
    text += "env " + ToHex(serial != nullptr ? serial : "") + "\n";
    for (int i = 1; i < argc; ++i) {
        text += "arg " + ToHex(argv[i]) + "\n";
    }
    // Appended in one write: many runs of a batch record at once, and only an append-only
    // handle keeps their entries from landing on one another.
    const HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Straight to the handle, unbuffered, so the two streams interleave as written.
void Write(DWORD which, const std::string& bytes) {
    DWORD written = 0;
    WriteFile(GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
              nullptr);
}

int RunScript(const char* path, const std::string& line) {
    const char* box = std::getenv("ANDROID_SERIAL");
    const std::string androidSerial = box != nullptr ? box : "";
    std::ifstream script(path, std::ios::binary);
    std::string entry;
    bool chosen = false;
    while (std::getline(script, entry)) {
        std::istringstream words(entry);
        std::string verb;
        std::string value;
        words >> verb >> value;
        if (verb == "when") {
            if (chosen) {
                break;
            }
            const std::string wanted = FromHex(value);
            chosen = value == "-" || line.find(wanted) != std::string::npos;
        } else if (verb == "box") {
            chosen = chosen && FromHex(value) == androidSerial;
        } else if (!chosen) {
            continue;
        } else if (verb == "out") {
            Write(STD_OUTPUT_HANDLE, FromHex(value));
        } else if (verb == "err") {
            Write(STD_ERROR_HANDLE, FromHex(value));
        } else if (verb == "sleep") {
            Sleep(static_cast<DWORD>(std::atoi(value.c_str())));
        } else if (verb == "read") {
            // A pipe's flush returns once the other end has read every byte in it.
            FlushFileBuffers(GetStdHandle(STD_OUTPUT_HANDLE));
        } else if (verb == "await") {
            const std::string awaited = FromHex(value);
            int waited = 0;
            while (GetFileAttributesA(awaited.c_str()) == INVALID_FILE_ATTRIBUTES) {
                if (waited >= kAwaitLimitMs) {
                    return 1;  // gave up: the rest of the block is not run
                }
                Sleep(10);
                waited += 10;
            }
        } else if (verb == "exit") {
            return std::atoi(value.c_str());
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string line = GetCommandLineA();
    if (const char* record = std::getenv("QUENLOR_FAKE_ADB_RECORD")) {
        Record(record, line, argc, argv);
    }
    if (const char* script = std::getenv("QUENLOR_FAKE_ADB_SCRIPT")) {
        return RunScript(script, line);
    }
    return 0;
}
