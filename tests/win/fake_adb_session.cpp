#include "fake_adb_session.h"

#include <cctype>
#include <cstdio>

#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <utility>

#include "fake_adb_hex.h"

namespace quenlor::wintest {
namespace {

std::filesystem::path UniqueFolder() {
    static std::atomic<int> counter{0};
    auto folder = std::filesystem::temp_directory_path() /
                  ("quenlor-fake-adb-" + std::to_string(GetCurrentProcessId()) + "-" +
                   std::to_string(counter++));
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

FakeAdbSession::FakeAdbSession()
    : folder_(UniqueFolder()), script_(folder_ / "script.txt"), record_(folder_ / "record.txt") {
    std::ofstream(script_, std::ios::binary | std::ios::trunc);
    SetEnvironmentVariableA("QUENLOR_FAKE_ADB_SCRIPT", script_.string().c_str());
    SetEnvironmentVariableA("QUENLOR_FAKE_ADB_RECORD", record_.string().c_str());
}

FakeAdbSession::~FakeAdbSession() {
    SetEnvironmentVariableA("QUENLOR_FAKE_ADB_SCRIPT", nullptr);
    SetEnvironmentVariableA("QUENLOR_FAKE_ADB_RECORD", nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void FakeAdbSession::Append(std::string_view verb, std::string_view value) {
    std::ofstream script(script_, std::ios::binary | std::ios::app);
    script << verb << ' ' << value << '\n';
}

FakeAdbSession& FakeAdbSession::When(std::string_view text) {
    Append("when", ToHex(text));
    return *this;
}
FakeAdbSession& FakeAdbSession::ForBox(std::string_view endpoint) {
    Append("box", ToHex(endpoint));
    return *this;
}
FakeAdbSession& FakeAdbSession::Out(std::string_view bytes) {
    Append("out", ToHex(bytes));
    return *this;
}
FakeAdbSession& FakeAdbSession::Err(std::string_view bytes) {
    Append("err", ToHex(bytes));
    return *this;
}
FakeAdbSession& FakeAdbSession::SleepMs(int ms) {
    Append("sleep", std::to_string(ms));
    return *this;
}
FakeAdbSession& FakeAdbSession::AwaitRead() {
    Append("read", "-");
    return *this;
}
FakeAdbSession& FakeAdbSession::AwaitFile(const std::filesystem::path& file) {
    Append("await", ToHex(file.string()));
    return *this;
}
FakeAdbSession& FakeAdbSession::Exit(int code) {
    Append("exit", std::to_string(code));
    return *this;
}

std::vector<FakeAdbRun> FakeAdbSession::Runs() const {
    std::vector<FakeAdbRun> runs;
    std::ifstream record(record_, std::ios::binary);
    std::string entry;
    while (std::getline(record, entry)) {
        std::istringstream words(entry);
        std::string kind;
        std::string value;
        words >> kind >> value;
        if (kind == "run") {
            runs.push_back({FromHex(value), {}, {}});
        } else if (kind == "env" && !runs.empty()) {
            runs.back().AndroidSerial = FromHex(value);
        } else if (kind == "arg" && !runs.empty()) {
            runs.back().Args.push_back(FromHex(value));
        }
    }
    return runs;
}

void FakeAdbSession::ClearRuns() {
    std::error_code ignored;
    std::filesystem::remove(record_, ignored);
}

void AnswerAsEc6108v9(FakeAdbSession& adb) {
    adb.When("ro.build.equipment").Out("EC6108V9\r\r\n");
    adb.When("ro.build.id").Out("20240101\r\r\n");
    adb.When("ro.product.model").Out("EC6108V9\r\r\n");
    adb.When("adb get-state").Out("device\n");
}

void AnswerAsEc6108v9Holding(FakeAdbSession& adb, const std::string& serial,
                             std::string_view endpoint) {
    AnswerAsEc6108v9(adb);
    std::string serialDump;
    for (const char c : serial) {
        char pair[4];
        std::snprintf(pair, sizeof pair, " %02x", static_cast<unsigned>(c));
        serialDump += pair;
    }
    std::string macDump;
    for (std::size_t i = 20; i < serial.size(); ++i) {
        macDump += (i % 2 == 0 ? " " : "");
        macDump += static_cast<char>(std::tolower(static_cast<unsigned char>(serial[i])));
    }
    for (const auto& [read, dump] :
         {std::pair{"skip=36 count=6", macDump}, std::pair{"skip=84 count=32", serialDump}}) {
        adb.When(read);
        if (!endpoint.empty()) {
            adb.ForBox(endpoint);
        }
        adb.Out(dump + "\r\n");
    }
}

}  // namespace quenlor::wintest
