#pragma once
// What the dialog's logic uses besides its view: the settings store, the scanner, the burn,
// the reading of a box and the serial list file. Seams, so the controller is tested without files,
// processes or a network; MakeSystemServices wires the real ones.
//
// The burn and restart run on threads of their own and may be abandoned when the window
// closes, so the services are shared: a thread keeps alive everything it uses.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "burn/write_command.h"
#include "discovery/device_probe.h"
#include "discovery/scanner.h"
#include "ledger/ledger.h"
#include "ledger/ledger_lookup.h"
#include "ledger/record_path.h"
#include "link/command_runner.h"
#include "link/probes.h"
#include "report/spreadsheet.h"
#include "settings/serial_list_reader.h"
#include "settings/settings.h"
#include "ui/box_reading.h"
#include "ui/status_texts.h"

namespace quenlor::ui {

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual Settings Load() = 0;
    // May be called from the burn thread while the window takes no input; implementations
    // serialise their writes.
    virtual void Write(const std::string& key, const std::string& value) = 0;
};

class ScanService {
  public:
    virtual ~ScanService() = default;
    // Events arrive on a worker thread, as Scanner delivers them. False when refused.
    virtual bool Start(std::vector<std::string> addresses, const ProbeOptions& options,
                       ScanEvents events, ScanStrategy strategy) = 0;
    // Returns promptly; no event is delivered after it returns.
    virtual void Stop() = 0;
};

class BurnService {
  public:
    virtual ~BurnService() = default;
    // The write command: settings writes, validation, the recipe, and startRestart after a
    // successful burn when the request asks for it. Runs on the burn thread.
    virtual WriteResult Write(
        const WriteRequest& request,
        std::function<void(const std::string&, const std::string&)> writeSetting,
        std::function<void()> startRestart) = 0;
    // The two restart command lines; runs on the restart thread.
    virtual void Restart() = 0;
};

class SerialListSource {
  public:
    virtual ~SerialListSource() = default;
    virtual SerialListRead Read(const std::string& path) = 0;
};

// Writes bytes to a file, replacing it; empty on success, else one line naming file and cause.
std::string SaveFileBytes(const std::string& path, const std::string& bytes);

// Writes a workbook (.xlsx) through a file beside it renamed into place; empty on success, else
// one line naming file and cause.
using WorkbookSaver = std::function<std::string(const std::string& path, const SheetTable&)>;
std::string SaveWorkbookFile(const std::string& path, const SheetTable& table);
// SaveWorkbookFile where this build writes workbooks; none in the Windows build, which has no
// packaged library for them and keeps its exports CSV.
WorkbookSaver SystemWorkbookSaver();

// The burn ledger as the window uses it: from the window's thread (pool, marks, reuse check)
// and the burn thread (the record); implementations serialise the calls.
class LedgerService {
  public:
    virtual ~LedgerService() = default;
    // Empty while the ledger is open; else why it could not be opened (one line), and every
    // other call does nothing and finds nothing.
    virtual std::string OpenError() = 0;
    // Whether the ledger's location (config.ini's Ledger) names a password, which others can
    // read there and in the process list; said once at start.
    virtual bool LocationCarriesPassword() { return false; }
    // Whether the ledger is a server on another computer whose certificate is not checked
    // (no sslmode=verify-full or verify-ca): anyone on the way could stand in for it.
    virtual bool ServerUnverified() { return false; }
    // Adds the valid serials among a list's lines to the pool: how many were new and how many
    // were there already; nothing when the ledger could not take them.
    virtual std::optional<ledger::PoolImport> AddToPool(const std::vector<std::string>& lines) = 0;
    // One mark per serial; empty when the ledger could not answer.
    virtual std::vector<ledger::SerialMark> Marks(const std::vector<std::string>& serials) = 0;
    virtual std::optional<ledger::LedgerRecord> FindSucceeded(const std::string& serial) = 0;
    // The latest record of the serial, whatever its outcome; nothing when none names it.
    virtual std::optional<ledger::LedgerRecord> LatestRecord(const std::string& serial) = 0;
    // Takes the request's serial in the pool for its box (a typed or picked serial goes through
    // the pool too) and sets the hook that marks it sent before its first line. Empty to go on;
    // otherwise why this serial must not be burnt here ("串号正在使用: ...").
    // The hook guards the box as the command line's burn does: a box that already holds another
    // serial recorded as burnt stops the burn, nothing carrying sent, and `alreadyBurnt` gets
    // that record; with `allowOverwrite` the burn goes on over it.
    virtual std::string Claim(WriteRequest& request, bool allowOverwrite,
                              ledger::AlreadyBurnt alreadyBurnt) = 0;
    // A claimed serial whose burn sent nothing carrying it and is not recorded (the guard
    // stopped it): back to where the claim took it from.
    virtual void GiveBack(const std::string& serial) = 0;
    // The serials the pool holds (sent, or held after a failed burn): they may sit on a box.
    // Empty when none, or when the ledger could not answer.
    virtual std::vector<ledger::PoolEntry> HeldSerials() = 0;
    // The operator's word on a held serial, recorded with the reason and the operator: back to
    // free, or out of the pool for good. Empty when done; else why not, one line.
    virtual std::string ReleaseHeld(const std::string& serial, const std::string& reason) = 0;
    virtual std::string Retire(const std::string& serial, const std::string& reason) = 0;
    // The burn attempt's record and what it does to the serial (burnt, free again, held for
    // the box). False when the ledger did not take it (it is then kept in the spool).
    virtual bool Record(const WriteRequest& request, const WriteResult& result, bool reuse) = 0;
    // Where records the ledger refuses wait for its next open; empty: nowhere.
    virtual std::string SpoolPath() = 0;
    // The ledger itself for the bench-wide burn, its calls serialised with this service's own
    // and valid while this service lives; null when it could not be opened or keeps no pool.
    virtual std::shared_ptr<ledger::Ledger> PoolLedger() = 0;
    // The records at or after `since` (an ISO 8601 prefix in UTC; empty: all), oldest first;
    // nothing when the ledger could not answer.
    virtual std::optional<std::vector<ledger::LedgerRecord>> RecordsSince(
        const std::string& since) = 0;
    // The pool's figures; nothing without a pool or when the ledger could not answer.
    virtual std::optional<ledger::PoolCounts> Counts() = 0;
    // The bench name the records carry.
    virtual std::string Bench() = 0;
    // The ledger's own files on this computer and its spool: nothing but the ledger may open
    // them in this process (see ledger/ledger_files.h). Fixed once the service exists, so
    // asking needs no lock.
    virtual std::vector<std::string> OwnFiles() { return {}; }
};

class BoxReader {
  public:
    virtual ~BoxReader() = default;
    // Reads the box at the address with the read forms of the model's recipe; runs on a
    // thread of its own, and ends promptly once EndChildren has run.
    virtual BoxReading Read(const std::string& address, int modelIndex) = 0;
};

struct DialogServices {
    std::shared_ptr<SettingsStore> Settings;
    std::shared_ptr<ScanService> Scans;
    std::shared_ptr<BurnService> Burns;
    std::shared_ptr<SerialListSource> SerialFiles;
    int ProbeTimeoutMs = kDefaultProbeTimeoutMs;
    // Ends at once every child the services started (an adb call that hangs), when the
    // window closes; empty for services that start none.
    std::function<void()> EndChildren;
    // For the scan's duration and the outcome's time of day in the status bar.
    std::function<std::chrono::steady_clock::time_point()> Now = [] {
        return std::chrono::steady_clock::now();
    };
    std::function<std::string()> ClockText = LocalClockText;
    // A record's UTC time ("2026-12-15T09:22:44Z") as the operator's local time.
    std::function<std::string(const std::string&)> LocalTime = ledger::LocalTimeText;
    // Today in the operator's local time ("2026-12-16"), for the ledger page's 今天.
    std::function<std::string()> LocalDate = [] {
        return ledger::LocalTimeText(ledger::FormatUtcTime(std::chrono::system_clock::now()))
            .substr(0, 10);
    };
    // Writes bytes to a file the operator chose; empty on success, else one line for an
    // error box.
    std::function<std::string(const std::string& path, const std::string& bytes)> SaveFile =
        SaveFileBytes;
    // Writes a workbook the operator chose (a path ending in .xlsx); none: the exports are CSV.
    WorkbookSaver SaveWorkbook = SystemWorkbookSaver();
    // None: the window keeps no ledger and says nothing of one.
    std::shared_ptr<LedgerService> Ledger;
    // None: 读取 says it cannot read.
    std::shared_ptr<BoxReader> Reader;
    // The bench-wide burn's adb client and probes, shared by its boxes' threads.
    std::shared_ptr<CommandRunner> Runner;
    std::shared_ptr<Prober> Probes;
};

// The real services: config.ini at configPath (a relative path taken against the working
// folder at this call), the system's adb client and probes, the ledger at config.ini's Ledger
// key or beside config.ini.
DialogServices MakeSystemServices(const std::string& configPath);

// 读取 over the system's adb client, with the ledger's latest record of the serial read.
std::shared_ptr<BoxReader> MakeSystemBoxReader(std::shared_ptr<LedgerService> ledger);

}  // namespace quenlor::ui
