#pragma once
// Scripted stand-ins for the dialog's services: settings in memory, a scan on a thread of its
// own that reports scripted records, a burn that answers a given result.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ui/dialog_services.h"
#include "ui/serial_input.h"
#include "ui/target_line.h"

namespace quenlor::ui::testing {

class FakeSettings final : public SettingsStore {
  public:
    Settings Stored;
    Settings Load() override { return Stored; }
    void Write(const std::string& key, const std::string& value) override {
        const std::lock_guard lock(mutex_);
        writes_.push_back(key + "=" + value);
    }
    std::vector<std::string> Writes() {
        const std::lock_guard lock(mutex_);
        return writes_;
    }
    // Forgets the writes after the first `count`, as if they had come before the test's start.
    void KeepWrites(std::size_t count) {
        const std::lock_guard lock(mutex_);
        writes_.resize(std::min(count, writes_.size()));
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> writes_;
};

// Reports a record for every address listed in Found; with Hold set, waits after the first
// address until Stop.
class FakeScans final : public ScanService {
  public:
    std::map<std::string, DeviceRecord> Found;
    bool Hold = false;
    std::vector<std::string> LastAddresses;
    ProbeOptions LastOptions;
    ScanStrategy LastStrategy = ScanStrategy::Sequential;
    std::vector<ScanNotice> Notices;  // sent after OnRange
    // When not empty: the rows every scan finds, in this order, whatever its addresses.
    std::vector<DeviceRecord> Listed;

    ~FakeScans() override { Stop(); }

    bool Start(std::vector<std::string> addresses, const ProbeOptions& options, ScanEvents events,
               ScanStrategy strategy) override {
        Stop();
        LastAddresses = addresses;
        LastOptions = options;
        LastStrategy = strategy;
        stop_ = false;
        worker_ = std::thread([this, addresses = std::move(addresses), events = std::move(events)] {
            events.OnRange(static_cast<int>(addresses.size()));
            for (const ScanNotice notice : Notices) {
                events.OnNotice(notice);
            }
            int rows = 0;
            for (const DeviceRecord& record : Listed) {
                events.OnRow(++rows, record);
            }
            for (const auto& address : addresses) {
                if (const auto it = Found.find(address); it != Found.end()) {
                    events.OnRow(++rows, it->second);
                }
                events.OnStep();
                if (Hold) {
                    std::unique_lock lock(mutex_);
                    stopped_.wait(lock, [this] { return stop_; });
                    return;
                }
            }
            events.OnPositionZero();
            events.OnEnd(false);
        });
        return true;
    }
    void Stop() override {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        if (worker_.joinable()) {
            worker_.join();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread worker_;
};

class FakeBurns final : public BurnService {
  public:
    WriteResult Answer{WriteOutcome::Succeeded, "烧写成功!", ""};
    std::atomic<int> Restarts{0};
    // What every box holds before the first write, shown to the request's hook as the burn
    // shows it; a hook that stops the burn makes it fail with nothing carrying sent.
    PresentIdentity Present;

    // Writes the two keys the write command writes, then waits while held.
    WriteResult Write(const WriteRequest& request,
                      std::function<void(const std::string&, const std::string&)> writeSetting,
                      std::function<void()> startRestart) override {
        {
            const std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        writeSetting("CurrentIP", request.Address);
        writeSetting("CurrentModel", std::to_string(request.ModelIndex));
        if (request.BeforeCarrying) {
            if (std::string stop = request.BeforeCarrying(Present); !stop.empty()) {
                finished_ = true;
                WriteResult stopped{WriteOutcome::Failed, kMsgBurnFailed, stop, {}};
                stopped.BoxId = Present.BoxId;  // read before the first write, as the burn does
                stopped.BoxIdRead = true;
                return stopped;
            }
        }
        WaitWhile(held_);
        if (Answer.Outcome == WriteOutcome::Succeeded && request.RebootAfterWrite) {
            startRestart();
        }
        finished_ = true;
        return Answer;
    }
    void Restart() override {
        WaitWhile(restartHeld_);
        ++Restarts;
    }
    // The next write, or the restart, waits until released.
    void HoldNext() { SetHeld(held_, true); }
    void Release() { SetHeld(held_, false); }
    void HoldRestart() { SetHeld(restartHeld_, true); }
    void ReleaseRestart() { SetHeld(restartHeld_, false); }
    bool Finished() const { return finished_; }
    std::vector<WriteRequest> Requests() {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    void SetHeld(bool& flag, bool held) {
        {
            const std::lock_guard lock(mutex_);
            flag = held;
        }
        released_.notify_all();
    }
    void WaitWhile(const bool& flag) {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [&flag] { return !flag; });
    }

    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    bool restartHeld_ = false;
    std::atomic<bool> finished_{false};
    std::vector<WriteRequest> requests_;
};

class FakeSerialFiles final : public SerialListSource {
  public:
    std::map<std::string, SerialListRead> Files;
    SerialListRead Read(const std::string& path) override {
        if (const auto it = Files.find(path); it != Files.end()) {
            return it->second;
        }
        return {{}, "无法打开文件 " + path + ": 没有那个文件或目录"};
    }
};

// A clock the test moves by hand, and files saved into memory.
struct FakeDesk {
    std::atomic<long long> NowMs{0};
    std::map<std::string, std::string> Saved;
    std::string SaveError;  // answered instead of saving when set
};

// The ledger's answers kept in memory: a record list, the pool's serials, and an open error.
class FakeLedger final : public LedgerService {
  public:
    std::string Error;
    std::vector<ledger::LedgerRecord> Records;
    std::vector<std::string> Pool;
    bool FailRecords = false;
    std::string ClaimRefusal;  // answered by Claim: the serial is in use elsewhere
    std::vector<std::pair<std::string, bool>> Claims;  // each claim's serial and allowOverwrite
    std::vector<std::string> GivenBack;
    std::vector<ledger::PoolEntry> Held;  // without a PoolStore: what HeldSerials answers
    std::vector<std::string> Settled;     // "release SERIAL reason", "retire SERIAL reason"
    std::string SettleError;              // answered by ReleaseHeld and Retire when set
    // The batch's ledger (safe to call from several threads); none: the ledger keeps no pool.
    std::shared_ptr<ledger::Ledger> PoolStore;

    bool Password = false;         // the location names a password
    std::vector<std::string> Own;  // the ledger's files and spool
    std::string OpenError() override { return Error; }
    std::vector<std::string> OwnFiles() override { return Own; }
    bool LocationCarriesPassword() override { return Password; }
    bool Unverified = false;  // a server elsewhere, its certificate unchecked
    bool ServerUnverified() override { return Unverified; }
    // Counts the valid serials as the pool does: one already there, or earlier in the list, is
    // not new.
    std::optional<ledger::PoolImport> AddToPool(const std::vector<std::string>& lines) override {
        ledger::PoolImport counts;
        for (const std::string& line : lines) {
            Pool.push_back(line);
            const std::string key = ledger::PoolKey(ListedSerial(line));
            if (SerialReady(key)) {
                const bool there = std::find(keys_.begin(), keys_.end(), key) != keys_.end();
                ++(there ? counts.Already : counts.Added);
                keys_.push_back(key);
            }
        }
        return counts;
    }
    std::vector<ledger::SerialMark> Marks(const std::vector<std::string>& serials) override {
        if (PoolStore) {
            return PoolStore->Marks(serials);
        }
        const std::lock_guard lock(mutex_);
        std::vector<ledger::SerialMark> marks;
        for (const std::string& serial : serials) {
            ledger::SerialMark mark = ledger::SerialMark::Unused;
            for (const auto& r : Records) {
                if (ledger::PoolKey(r.Serial) == ledger::PoolKey(serial)) {
                    if (r.Outcome == ledger::kOutcomeSucceeded) {
                        mark = ledger::SerialMark::Burnt;
                    } else if (mark == ledger::SerialMark::Unused) {
                        mark = ledger::SerialMark::Failed;
                    }
                }
            }
            marks.push_back(mark);
        }
        return marks;
    }
    std::optional<ledger::LedgerRecord> FindSucceeded(const std::string& serial) override {
        const std::lock_guard lock(mutex_);
        for (auto it = Records.rbegin(); it != Records.rend(); ++it) {
            if (ledger::PoolKey(it->Serial) == ledger::PoolKey(serial) &&
                it->Outcome == ledger::kOutcomeSucceeded) {
                return *it;
            }
        }
        return std::nullopt;
    }
    std::optional<ledger::LedgerRecord> LatestRecord(const std::string& serial) override {
        const std::lock_guard lock(mutex_);
        for (auto it = Records.rbegin(); it != Records.rend(); ++it) {
            if (ledger::PoolKey(it->Serial) == ledger::PoolKey(serial)) {
                return *it;
            }
        }
        return std::nullopt;
    }
    bool Record(const WriteRequest& request, const WriteResult& result, bool reuse) override {
        const std::lock_guard lock(mutex_);
        if (FailRecords) {
            return false;
        }
        ledger::LedgerRecord r;
        r.Time = "2026-12-15T09:00:00Z";
        r.Bench = "bench";
        r.Address = request.Address;
        r.Serial = request.SerialText;
        r.Outcome = result.Outcome == WriteOutcome::Succeeded ? ledger::kOutcomeSucceeded
                                                              : ledger::kOutcomeFailed;
        r.Reuse = reuse;
        r.PreviousSerial = result.PreviousSerial;
        Records.push_back(r);
        return true;
    }
    // Guards the box as the real hook does, against the records here.
    std::string Claim(WriteRequest& request, bool allowOverwrite,
                      ledger::AlreadyBurnt alreadyBurnt) override {
        {
            const std::lock_guard lock(mutex_);
            Claims.emplace_back(request.SerialText, allowOverwrite);
            if (!ClaimRefusal.empty()) {
                return ClaimRefusal;
            }
        }
        request.BeforeCarrying = [this, serial = request.SerialText, allowOverwrite,
                                  alreadyBurnt](const PresentIdentity& present) -> std::string {
            if (!allowOverwrite && present.Readable && !present.Serial.empty() &&
                ledger::PoolKey(present.Serial) != ledger::PoolKey(serial)) {
                if (auto earlier = FindSucceeded(present.Serial)) {
                    *alreadyBurnt = earlier;
                    return ledger::AlreadyBurntText(*earlier);
                }
            }
            return {};
        };
        return {};
    }
    void GiveBack(const std::string& serial) override {
        const std::lock_guard lock(mutex_);
        GivenBack.push_back(serial);
    }
    std::optional<std::vector<ledger::LedgerRecord>> RecordsSince(
        const std::string& since) override {
        const std::lock_guard lock(mutex_);
        std::vector<ledger::LedgerRecord> found;
        for (const ledger::LedgerRecord& r : Records) {
            if (r.Time >= since) {
                found.push_back(r);
            }
        }
        return found;
    }
    std::optional<ledger::PoolCounts> Counts() override {
        if (PoolStore) {
            return PoolStore->Counts();
        }
        return std::nullopt;
    }
    std::vector<ledger::PoolEntry> HeldSerials() override {
        if (PoolStore) {
            return PoolStore->Held();
        }
        const std::lock_guard lock(mutex_);
        return Held;
    }
    std::string ReleaseHeld(const std::string& serial, const std::string& reason) override {
        return Settle("release", serial, reason);
    }
    std::string Retire(const std::string& serial, const std::string& reason) override {
        return Settle("retire", serial, reason);
    }
    std::string SpoolPath() override { return {}; }
    std::shared_ptr<ledger::Ledger> PoolLedger() override { return PoolStore; }
    std::string Bench() override { return "bench"; }

  private:
    std::string Settle(const std::string& word, const std::string& serial,
                       const std::string& reason) {
        const std::lock_guard lock(mutex_);
        if (!SettleError.empty()) {
            return SettleError;
        }
        Settled.push_back(word + " " + serial + " " + reason);
        std::erase_if(Held, [&](const ledger::PoolEntry& e) { return e.Serial == serial; });
        return {};
    }

    std::mutex mutex_;
    std::vector<std::string> keys_;
};

// Answers every read with Answer after waiting while held; counts the reads.
class FakeReader final : public BoxReader {
  public:
    BoxReading Answer;
    std::vector<std::pair<std::string, int>> Reads() {
        const std::lock_guard lock(mutex_);
        return reads_;
    }
    void Hold() { SetHeld(true); }
    void Release() { SetHeld(false); }
    BoxReading Read(const std::string& address, int modelIndex) override {
        std::unique_lock lock(mutex_);
        reads_.emplace_back(address, modelIndex);
        released_.wait(lock, [this] { return !held_; });
        return Answer;
    }

  private:
    void SetHeld(bool held) {
        {
            const std::lock_guard lock(mutex_);
            held_ = held;
        }
        released_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::vector<std::pair<std::string, int>> reads_;
};

struct FakeServices {
    std::shared_ptr<FakeSettings> Settings = std::make_shared<FakeSettings>();
    std::shared_ptr<FakeScans> Scans = std::make_shared<FakeScans>();
    std::shared_ptr<FakeBurns> Burns = std::make_shared<FakeBurns>();
    std::shared_ptr<FakeSerialFiles> SerialFiles = std::make_shared<FakeSerialFiles>();
    std::shared_ptr<FakeDesk> Desk = std::make_shared<FakeDesk>();
    std::shared_ptr<FakeReader> Reader = std::make_shared<FakeReader>();

    std::shared_ptr<FakeLedger> Ledger;  // none unless a test makes one

    DialogServices Wire() const {
        DialogServices services;
        services.Settings = Settings;
        services.Scans = Scans;
        services.Burns = Burns;
        services.SerialFiles = SerialFiles;
        services.ProbeTimeoutMs = 20;
        services.Now = [desk = Desk] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(desk->NowMs));
        };
        services.ClockText = [] { return std::string("12:34:56"); };
        services.LocalTime = [](const std::string& utc) { return "local " + utc; };
        services.LocalDate = [] { return std::string("local 2026-12-15"); };
        services.Reader = Reader;
        services.SaveFile = [desk = Desk](const std::string& path, const std::string& bytes) {
            if (desk->SaveError.empty()) {
                desk->Saved[path] = bytes;
            }
            return desk->SaveError;
        };
        services.Ledger = Ledger;
        return services;
    }
};

}  // namespace quenlor::ui::testing
