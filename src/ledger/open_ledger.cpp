/*
 * Opens the ledger a location names: PostgreSQL for a server location and SQLite for a file, or on
 * Windows a journal file, with server locations refused. OpenLedger makes its checks before any
 * backend is asked, then hands GuardedLedger a callback that does the opening. GuardedLedger keeps
 * the backend it gets and passes the work on to it, and Guard rewords what the opening and the
 * later calls throw, with passwords masked.
 */
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <system_error>
#include <utility>

#include "ledger/ledger.h"
#include "ledger/ledger_text.h"
#include "ledger/location_secret.h"
#include "ledger/location_tls.h"
#ifdef _WIN32
#include "ledger/journal/journal_ledger.h"
#else
#include "ledger/postgres/postgres_ledger.h"
#include "ledger/sqlite/sqlite_ledger.h"
#endif

namespace quenlor::ledger {

namespace {

// Every backend failure leaves as a LedgerError that names the location, so callers handle
// one kind of error whatever the backend.
class GuardedLedger final : public Ledger {
  public:
    using Words = std::string (*)(const std::exception&, const ServerLimits&);
    // `open` returns the backend and is run once, before the constructor returns, so it may
    // capture the caller's variables by reference. `shownLocation` is only for messages; the
    // backend gets the real location through the callback.
    template <typename Open>
    GuardedLedger(std::string shownLocation, Open&& open, Words words = nullptr,
                  ServerLimits limits = {})
        : location_(std::move(shownLocation)), words_(words), limits_(limits) {
        // Assigned in the body because Guard reads location_, words_ and limits_ when the opening
        // fails, so they must be set by then. A failed opening throws out of the constructor and
        // no half-made ledger is left.
        inner_ = Guard([&] { return open(); });
    }
    void AddRecords(const std::vector<RecordChange>& records) override {
        Guard([&] { inner_->AddRecords(records); });
    }
    PoolImport ImportSerials(const std::vector<std::string>& s) override {
        return Guard([&] { return inner_->ImportSerials(s); });
    }
    std::vector<std::string> ReserveSeveral(int count) override {
        return Guard([&] { return inner_->ReserveSeveral(count); });
    }
    std::optional<std::string> ReserveHeld(const BoxRef& box) override {
        return Guard([&] { return inner_->ReserveHeld(box); });
    }
    SerialClaim ClaimSerial(const std::string& s, const BoxRef& box) override {
        return Guard([&] { return inner_->ClaimSerial(s, box); });
    }
    bool MarkSent(const std::string& s, const BoxRef& box) override {
        return Guard([&] { return inner_->MarkSent(s, box); });
    }
    void MarkBurnt(const std::string& s) override {
        Guard([&] { inner_->MarkBurnt(s); });
    }
    void Release(const std::string& s) override {
        Guard([&] { inner_->Release(s); });
    }
    int ExpireReservations() override {
        return Guard([&] { return inner_->ExpireReservations(); });
    }
    PoolCounts Counts() override {
        return Guard([&] { return inner_->Counts(); });
    }
    std::vector<PoolEntry> Held() override {
        return Guard([&] { return inner_->Held(); });
    }
    bool ReleaseHeld(const std::string& s, const std::string& reason) override {
        return Guard([&] { return inner_->ReleaseHeld(s, reason); });
    }
    bool Retire(const std::string& s, const std::string& reason) override {
        return Guard([&] { return inner_->Retire(s, reason); });
    }
    std::vector<std::optional<PoolEntry>> PoolEntries(const std::vector<std::string>& s) override {
        return Guard([&] { return inner_->PoolEntries(s); });
    }
    std::vector<PoolEventEntry> PoolEvents(const std::string& s) override {
        return Guard([&] { return inner_->PoolEvents(s); });
    }
    bool TakeLease(const std::string& key) override {
        return Guard([&] { return inner_->TakeLease(key); });
    }
    void DropLease(const std::string& key) override {
        Guard([&] { inner_->DropLease(key); });
    }
    // The party is kept twice, in the backend and in this object's base. LockedLedger reads
    // Bench() and Operator() from the ledger it wraps, so this object's copy has to follow the
    // backend's.
    void SetParty(const std::string& bench, const std::string& operatorName) override {
        inner_->SetParty(bench, operatorName);
        Ledger::SetParty(bench, operatorName);
    }
    std::optional<LedgerRecord> FindSucceeded(const std::string& s) override {
        return Guard([&] { return inner_->FindSucceeded(s); });
    }
    std::optional<LedgerRecord> FindSucceededForBox(const std::string& boxId) override {
        return Guard([&] { return inner_->FindSucceededForBox(boxId); });
    }
    std::vector<LedgerRecord> RecordsSince(const std::string& s) override {
        return Guard([&] { return inner_->RecordsSince(s); });
    }
    std::vector<SerialMark> Marks(const std::vector<std::string>& s) override {
        return Guard([&] { return inner_->Marks(s); });
    }

  private:
    // The return type follows the callback's, so one template serves calls that return a value and
    // calls that return nothing. An exception not derived from std::exception passes through
    // unchanged.
    template <typename F>
    auto Guard(F&& call) -> decltype(call()) {
        try {
            return call();
        } catch (const LedgerError& e) {
            // A LedgerError already carries the ledger's own wording, so it gets the location in
            // front but skips words_ and the line-break cleaning below.
            throw LedgerError(MaskPasswords("ledger " + location_ + ": " + e.what()));
        } catch (const std::exception& e) {
            // With no words_ function the exception's own text is used; PostgreSQL passes one that
            // is also given the limits in force.
            std::string what = words_ != nullptr ? words_(e, limits_) : e.what();
            // libpq's messages end in a line break and may run over several lines.
            for (char& c : what) {
                if (c == '\n' || c == '\r') {
                    c = ' ';
                }
            }
            // Cuts the blanks left at the end: "no route\nretry\n" becomes "no route retry". For a
            // text of blanks only, npos + 1 is 0 and everything is erased.
            what.erase(what.find_last_not_of(' ') + 1);
            // The whole message is masked, not just the location, since the backend's own text may
            // repeat a connection string.
            throw LedgerError(MaskPasswords("ledger " + location_ + ": " + what));
        }
    }

    std::string location_;
    Words words_;
    ServerLimits limits_;
    std::unique_ptr<Ledger> inner_;
};

// A location without its password, for messages.
std::string Shown(const std::string& location) {
    return MaskPasswords(location);
}

// A file ledger is made only where the caller says so: a typo must not become an empty ledger
// that reads as "nothing burnt yet".
void RefuseMissing(const std::string& location, const OpenOptions& options) {
    // With an error_code, exists returns false instead of throwing, so a path that cannot be
    // examined is also reported as a missing ledger.
    std::error_code error;
    if (!options.Create && !std::filesystem::exists(location, error)) {
        throw LedgerError(std::string(kMsgNoLedger) + ": " + location + " " + kMsgNoLedgerHint);
    }
}

#ifndef _WIN32
// SQLite would open a device or a FIFO as its database and make its -journal and -wal files
// beside it (in /dev for /dev/null): refused before it is asked.
void RefuseNonRegular(const std::string& location) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes. A path that stat cannot
    // read passes too: it may be a new ledger that options.Create allows, and other failures are
    // left for SQLite to report.
    if (::stat(location.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        throw LedgerError("ledger " + location + ": not a regular file");
    }
}
#endif

}  // namespace

// Throws LedgerError for an empty location, a refused one or a failed opening. `clock` is moved
// into the backend.
std::unique_ptr<Ledger> OpenLedger(const std::string& location, Clock clock,
                                   const OpenOptions& options) {
    if (location.empty()) {
        throw LedgerError("ledger: no location given");
    }
#ifdef _WIN32
    // Tested before RefuseMissing, which would look for the connection string as a file and report
    // a missing ledger.
    if (IsServerLocation(location)) {
        throw LedgerError(
            "ledger " + Shown(location) +
            ": the Windows build keeps its ledger in a journal file, not on a server");
    }
    RefuseMissing(location, options);
    return std::make_unique<GuardedLedger>(
        location, [&] { return OpenJournalLedger(location, std::move(clock)); });
#else
    if (IsServerLocation(location)) {
        // Refused before any connection is tried, so nothing is sent to that server. Only
        // Unverified is refused; Service is let through, as its sslmode cannot be told from the
        // location.
        if (options.RequireVerifiedTls && TlsOf(location) == ServerTls::Unverified) {
            throw LedgerError("ledger " + Shown(location) + ": " + kUnverifiedTlsRefusal);
        }
        // The limits go in twice: to the backend, and to the guard, which hands them to
        // PostgresErrorText when a call fails.
        return std::make_unique<GuardedLedger>(
            Shown(location),
            [&] { return OpenPostgresLedger(location, std::move(clock), options.Limits); },
            &PostgresErrorText, options.Limits);
    }
    RefuseMissing(location, options);
    RefuseNonRegular(location);
    return std::make_unique<GuardedLedger>(
        location, [&] { return OpenSqliteLedger(location, std::move(clock)); });
#endif
}

}  // namespace quenlor::ledger
