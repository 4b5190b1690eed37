#pragma once
// The test side of the adb stand-in (fake_adb.cpp): writes its script, points it at a record
// file through the environment the children inherit, and reads back what each run received.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::wintest {

struct FakeAdbRun {
    std::string Line;               // the command line as the child received it
    std::vector<std::string> Args;  // what its C runtime made of it, program name left out
    std::string AndroidSerial;      // ANDROID_SERIAL in its environment, empty when unset
};

// One per test: the stand-in answers by this session's script until the session ends.
class FakeAdbSession {
  public:
    FakeAdbSession();
    ~FakeAdbSession();
    FakeAdbSession(const FakeAdbSession&) = delete;
    FakeAdbSession& operator=(const FakeAdbSession&) = delete;

    // A block of actions for the command lines that contain `text` (empty: every line).
    // The first block that matches a line is the only one run for it.
    FakeAdbSession& When(std::string_view text);
    // Narrows the block just begun to the lines sent to one box (ANDROID_SERIAL=endpoint).
    FakeAdbSession& ForBox(std::string_view endpoint);
    FakeAdbSession& Out(std::string_view bytes);
    FakeAdbSession& Err(std::string_view bytes);
    FakeAdbSession& SleepMs(int ms);
    // Until the reader has taken every byte written so far: what follows comes in a read of
    // its own, however slowly the reader runs.
    FakeAdbSession& AwaitRead();
    FakeAdbSession& AwaitFile(const std::filesystem::path& file);  // at most 60 s, then exit 1
    FakeAdbSession& Exit(int code);

    const std::filesystem::path& Folder() const { return folder_; }
    std::vector<FakeAdbRun> Runs() const;
    void ClearRuns();

  private:
    void Append(std::string_view verb, std::string_view value);

    std::filesystem::path folder_;
    std::filesystem::path script_;
    std::filesystem::path record_;
};

// The answers of an EC6108V9 about itself: who it is, and that adb still has it.
void AnswerAsEc6108v9(FakeAdbSession& adb);

// The answers of an EC6108V9 that holds `serial` where recipe 4 writes it (its MAC's raw bytes
// at 0x24, its text at 0x54), as od prints them, and says it is one. With an endpoint, only
// that box holds it: other boxes' reads fall through to later blocks.
void AnswerAsEc6108v9Holding(FakeAdbSession& adb, const std::string& serial,
                             std::string_view endpoint = {});

}  // namespace quenlor::wintest
