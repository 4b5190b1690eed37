// The real services behind the dialog: config.ini, the scanner over the system's adb client
// and probes, the write command, the serial list file.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <utility>

#include "burn/model_table.h"
#include "burn/recipes.h"
#include "burn/serial_rules.h"
#include "burn/write_command.h"
#include "discovery/scanner.h"
#include "ledger/burn_record.h"
#include "ledger/held_release.h"
#include "ledger/ledger_files.h"
#include "ledger/ledger_text.h"
#include "ledger/location_secret.h"
#include "ledger/location_tls.h"
#include "ledger/locked_ledger.h"
#include "ledger/record_path.h"
#include "ledger/record_spool.h"
#include "ledger/spool_keeper.h"
#include "link/command_runner.h"
#include "link/probes.h"
#include "link/run_command.h"
#include "settings/serial_list_reader.h"
#include "settings/settings.h"
#include "ui/dialog_services.h"

namespace quenlor::ui {
namespace {

class FileSettingsStore final : public SettingsStore {
  public:
    explicit FileSettingsStore(std::string path) : path_(std::move(path)) {}
    Settings Load() override {
        const std::lock_guard lock(mutex_);
        // What config.ini leaves out, the administrator's file gives.
        return LoadSettingsFrom(path_, SystemConfigPath());
    }
    void Write(const std::string& key, const std::string& value) override {
        // A failed write is silent: the run goes on with the values in the controls.
        const std::lock_guard lock(mutex_);
        WriteSettingTo(path_, key, value);
    }

  private:
    std::mutex mutex_;
    std::string path_;
};

class SystemScanService final : public ScanService {
  public:
    SystemScanService() : runner_(SystemRunner(), cancel_), scanner_(runner_, SystemProbes()) {}
    bool Start(std::vector<std::string> addresses, const ProbeOptions& options, ScanEvents events,
               ScanStrategy strategy) override {
        if (scanner_.Running()) {
            // The dialog starts a scan only after the last one reported its end; the worker
            // may still be returning.
            scanner_.Wait();
        }
        return scanner_.Start(std::move(addresses), options, std::move(events), strategy);
    }
    void Stop() override {
        scanner_.Stop();
        if (scanner_.Running()) {
            // The adb call the scan waits on (a box that never answers) ends now rather than
            // at its time limit; a burn running beside it keeps its own.
            cancel_.Cancel();
            scanner_.Wait();
            cancel_.Reset();
        }
    }

  private:
    CancelToken cancel_;
    OperationRunner runner_;
    Scanner scanner_;
};

class SystemBurnService final : public BurnService {
  public:
    WriteResult Write(const WriteRequest& request,
                      std::function<void(const std::string&, const std::string&)> writeSetting,
                      std::function<void()> startRestart) override {
        {
            const std::lock_guard lock(mutex_);
            endpoint_ = BurnEndpoint(request);
        }
        const WriteDependencies deps{runner_, SystemProbes(), std::move(writeSetting),
                                     std::move(startRestart)};
        return RunWriteCommand(request, deps);
    }
    // The restart follows the burn that asked for it, on the box that burn worked on.
    void Restart() override {
        std::string endpoint;
        {
            const std::lock_guard lock(mutex_);
            endpoint = endpoint_;
        }
        RestartBox(runner_, endpoint);
    }

  private:
    CancelToken cancel_;
    OperationRunner runner_{SystemRunner(), cancel_};
    std::mutex mutex_;
    std::string endpoint_;
};

class SerialListFiles final : public SerialListSource {
  public:
    SerialListRead Read(const std::string& path) override { return ReadSerialList(path); }
};

// The ledger opened once when the window starts; a ledger that fails later (a server gone)
// makes single calls find nothing, and the burn says it was not recorded.
// How often an idle window looks whether the ledger takes its spooled records again.
constexpr std::chrono::seconds kSpoolLookEvery{30};

class SystemLedgerService final : public LedgerService {
  public:
    explicit SystemLedgerService(const std::string& configPath)
        : bench_(ledger::BenchName(configPath)) {
        const std::string location = ledger::ResolveLocation("", configPath);
        spool_ = ledger::SpoolPath(location, configPath);
        ownFiles_ = ledger::OwnFiles(location, spool_);
        try {
            password_ = ledger::CarriesPassword(location);
            unverified_ = ledger::TlsOf(location) == ledger::ServerTls::Unverified;
            // The window's first start makes its default ledger, as an operator begins; a ledger
            // config.ini names is never made here: a typo there must not become an empty one.
            const Settings stored = LoadSettingsFrom(configPath);
            ledger::OpenOptions options;
            options.Create = location == ledger::DefaultLocation(configPath);
            options.Limits = {stored.LedgerLockTimeoutMs, stored.LedgerStatementTimeoutMs,
                              stored.LedgerIdleTimeoutMs};
            options.RequireVerifiedTls = stored.RequireVerifiedTls != 0;
            ledger_ = ledger::OpenLedger(location, {}, options);
            ledger_->SetParty(bench_, ledger::OperatorName(configPath));
            ledger::ReplaySpool(*ledger_, spool_);
        } catch (const ledger::LedgerError& e) {
            error_ = e.what();
        }
        if (ledger_) {
            locked_ = std::make_shared<ledger::LockedLedger>(*ledger_);
            keeper_ = std::make_unique<ledger::SpoolKeeper>(*locked_, spool_, kSpoolLookEvery);
        }
    }
    std::string OpenError() override { return error_; }
    bool LocationCarriesPassword() override { return password_; }
    bool ServerUnverified() override { return unverified_; }
    std::optional<ledger::PoolImport> AddToPool(const std::vector<std::string>& lines) override {
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\n";
        }
        std::optional<ledger::PoolImport> pooled;
        Call([&](ledger::Ledger& book) {
            pooled = book.ImportSerials(ledger::ParsePoolList(text).Serials);
        });
        return pooled;
    }
    std::vector<ledger::SerialMark> Marks(const std::vector<std::string>& serials) override {
        std::vector<ledger::SerialMark> marks;
        Call([&](ledger::Ledger& book) { marks = book.Marks(serials); });
        return marks;
    }
    std::optional<ledger::LedgerRecord> FindSucceeded(const std::string& serial) override {
        std::optional<ledger::LedgerRecord> found;
        Call([&](ledger::Ledger& book) { found = book.FindSucceeded(serial); });
        return found;
    }
    std::optional<ledger::LedgerRecord> LatestRecord(const std::string& serial) override {
        std::optional<ledger::LedgerRecord> found;
        Call([&](ledger::Ledger& book) { found = ledger::LatestRecordOf(book, serial); });
        return found;
    }
    std::string Claim(WriteRequest& request, bool allowOverwrite,
                      ledger::AlreadyBurnt alreadyBurnt) override {
        if (!locked_ || request.SerialText.size() != kSerialLength ||
            !IsHexSerial(request.SerialText)) {
            return {};
        }
        ledger::BoxRef box = ledger::BoxFor(request.Address, request.ModelIndex);
        box.BoxId = request.ExpectedBoxId;
        try {
            const ledger::SerialClaim claim = locked_->ClaimSerial(request.SerialText, box);
            if (claim.Outcome == ledger::SerialClaim::Result::InUse) {
                return ledger::InUseText(claim.Holder);
            }
            if (claim.Outcome == ledger::SerialClaim::Result::Retired) {
                return "串号已作废";
            }
        } catch (const ledger::LedgerError& e) {
            return ledger::kMsgPoolUnavailableNotBurnt + std::string(e.what());
        }
        request.BeforeCarrying = ledger::GuardedSentHook(*locked_, request.SerialText, box,
                                                         allowOverwrite, std::move(alreadyBurnt));
        request.DuringCarrying = ledger::LeaseKeeper(*locked_, box.Address);
        return {};
    }
    void GiveBack(const std::string& serial) override {
        // Should the ledger fail here, a reservation ages back to free by itself.
        Call([&](ledger::Ledger& book) { book.Release(serial); });
    }
    std::optional<std::vector<ledger::LedgerRecord>> RecordsSince(
        const std::string& since) override {
        std::optional<std::vector<ledger::LedgerRecord>> records;
        Call([&](ledger::Ledger& book) { records = book.RecordsSince(since); });
        return records;
    }
    std::optional<ledger::PoolCounts> Counts() override {
        std::optional<ledger::PoolCounts> counts;
        Call([&](ledger::Ledger& book) { counts = book.Counts(); });
        return counts;
    }
    std::vector<ledger::PoolEntry> HeldSerials() override {
        std::vector<ledger::PoolEntry> held;
        Call([&](ledger::Ledger& book) { held = book.Held(); });
        return held;
    }
    std::string ReleaseHeld(const std::string& serial, const std::string& reason) override {
        if (!locked_) {
            return error_;
        }
        // The box is read without the lock: a burn's record must not wait for it.
        try {
            const ledger::HeldRelease release =
                ledger::ReleaseAfterLook(*locked_, serial, reason, SystemRunner(), SystemProbes());
            return release.Released ? std::string{} : release.Refusal;
        } catch (const ledger::LedgerError& e) {
            return e.what();
        }
    }
    std::string Retire(const std::string& serial, const std::string& reason) override {
        return OperatorsWord(serial,
                             [&](ledger::Ledger& book) { return book.Retire(serial, reason); });
    }
    bool Record(const WriteRequest& request, const WriteResult& result, bool reuse) override {
        if (!locked_) {
            const ledger::LedgerRecord record = ledger::MakeBurnRecord(
                request, result, bench_, std::chrono::system_clock::now(), reuse);
            return ledger::RecordOrSpool(nullptr, {{record, ledger::ChangeFor(result)}}, spool_)
                .Recorded;
        }
        const ledger::RecordChange change = ledger::BurnRecordChange(
            request, result, *locked_, std::chrono::system_clock::now(), reuse);
        // With the spool's replay, which the keeper's must not come between.
        return locked_->WithLock([&](ledger::Ledger& book) {
            return ledger::RecordOrSpool(&book, {change}, spool_).Recorded;
        });
    }
    std::string SpoolPath() override { return spool_; }
    std::vector<std::string> OwnFiles() override { return ownFiles_; }
    std::shared_ptr<ledger::Ledger> PoolLedger() override { return locked_; }
    std::string Bench() override { return bench_; }

  private:
    template <typename F>
    bool Call(F&& call) {
        if (!locked_) {
            return false;
        }
        return locked_->WithLock([&](ledger::Ledger& book) {
            try {
                call(book);
                return true;
            } catch (const ledger::LedgerError&) {
                return false;
            }
        });
    }

    template <typename F>
    std::string OperatorsWord(const std::string& serial, F&& word) {
        if (!locked_) {
            return error_;
        }
        return locked_->WithLock([&](ledger::Ledger& book) -> std::string {
            try {
                return word(book) ? std::string{} : ledger::NotHeldText(serial);
            } catch (const ledger::LedgerError& e) {
                return e.what();
            }
        });
    }

    std::string bench_;
    std::string spool_;
    std::vector<std::string> ownFiles_;
    std::string error_;
    bool password_ = false;    // the location names a password
    bool unverified_ = false;  // a server elsewhere, its certificate unchecked
    std::unique_ptr<ledger::Ledger> ledger_;
    // The one way to ledger_ after the start, for the window's threads, the burns' hooks, the
    // bench-wide burns and the keeper.
    std::shared_ptr<ledger::LockedLedger> locked_;
    // Last: stopped before the ledger it reads goes.
    std::unique_ptr<ledger::SpoolKeeper> keeper_;
};

}  // namespace

std::string SaveFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
    }
    if (!file) {
        return "无法写入文件 " + path + ": " + std::strerror(errno);
    }
    return {};
}

std::string SaveWorkbookFile(const std::string& path, const SheetTable& table) {
    if (const std::string error = WriteXlsx(path, table); !error.empty()) {
        return "无法写入文件 " + path + "（" + error + "）";
    }
    return {};
}

WorkbookSaver SystemWorkbookSaver() {
    return CanWriteXlsx() ? WorkbookSaver(SaveWorkbookFile) : WorkbookSaver();
}

DialogServices MakeSystemServices(const std::string& configPath) {
    // An earlier window of this process ended every child when it closed and left the runner
    // refusing new ones; a new window starts with it open.
    ResumeCommands();
    DialogServices services;
    // Resolved once, against the folder the program started in: nothing the operator does
    // later (a file dialog that changes the working folder) moves the settings elsewhere.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(configPath, error);
    services.Settings = std::make_shared<FileSettingsStore>(error ? configPath : absolute.string());
    services.Scans = std::make_shared<SystemScanService>();
    services.Burns = std::make_shared<SystemBurnService>();
    services.SerialFiles = std::make_shared<SerialListFiles>();
    services.EndChildren = [] { EndRunningCommands(); };
    services.Ledger = std::make_shared<SystemLedgerService>(configPath);
    services.Reader = MakeSystemBoxReader(services.Ledger);
    // Process-wide and stateless: owned by no one, so the pointers delete nothing.
    services.Runner = std::shared_ptr<CommandRunner>(&SystemRunner(), [](CommandRunner*) {});
    services.Probes = std::shared_ptr<Prober>(&SystemProbes(), [](Prober*) {});
    return services;
}

}  // namespace quenlor::ui
