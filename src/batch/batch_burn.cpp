#include "batch/batch_burn.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "burn/failure_words.h"
#include "burn/model_recognition.h"
#include "burn/model_table.h"
#include "burn/recipes.h"
#include "burn/write_command.h"
#include "ledger/burn_record.h"
#include "ledger/ledger_text.h"
#include "ledger/locked_ledger.h"
#include "ledger/record_path.h"

namespace quenlor::batch {
namespace {

constexpr const char* kDetailStopped = kWordsStopped;
// Followed by the ledger's own error.
constexpr const char* kDetailPoolUnavailable = "串号池不可用: ";
constexpr const char* kDetailPoolEmpty = ledger::kMsgPoolEmpty;

class BatchRun {
  public:
    BatchRun(const BatchOptions& options, const BatchDependencies& deps, const BatchEvents& events)
        : options_(options),
          deps_(deps),
          events_(events),
          runner_(deps.Runner, cancel_),
          ledger_(ledger::Shared(deps.Ledger, ownLock_)) {}

    BatchReport Run(const std::vector<DeviceRecord>& boxes) {
        report_.Boxes.resize(boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            BoxResult& box = report_.Boxes[i];
            box.Box = boxes[i];
            const int index = RecognizeModel(boxes[i].Equipment, boxes[i].BuildId, boxes[i].Model);
            if (index == kModelNotRecognised) {
                box.State = BoxState::Unrecognised;
            } else {
                box.ModelIndex = index;
            }
        }
        SkipBoxesBurntBefore();
        int waiting = static_cast<int>(
            std::count_if(report_.Boxes.begin(), report_.Boxes.end(),
                          [](const BoxResult& box) { return box.State == BoxState::NotStarted; }));
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (report_.Boxes[i].State != BoxState::NotStarted || report_.PoolRanOut) {
                continue;
            }
            if (StopRequested()) {
                report_.Stopped = true;
                break;
            }
            // Taken while the running boxes burn, so the next box does not wait for the
            // ledger's flush to disk once a slot frees. A serial held for this box comes first.
            std::optional<std::string> serial = TakeHeld(report_.Boxes[i]);
            const int wanted = std::min(std::max(1, options_.Jobs), waiting--);
            if (!serial && report_.Boxes[i].State != BoxState::Failed) {
                serial = TakeSerial(report_.Boxes[i], wanted);
            }
            if (!serial) {
                continue;
            }
            WaitForSlot();
            if (StopRequested()) {
                report_.Stopped = true;
                ahead_.push_front(std::move(*serial));
                break;
            }
            {
                std::lock_guard<std::mutex> lock(slotMutex_);
                ++running_;
            }
            threads.emplace_back([this, i, taken = std::move(*serial)] { Burn(i, taken); });
        }
        GiveBack();
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (BoxResult& box : report_.Boxes) {
            if (box.State == BoxState::Unrecognised) {
                box.Detail = kDetailUnrecognised;
            } else if (box.State == BoxState::NotStarted) {
                box.Detail = report_.Stopped ? kDetailStopped : kDetailPoolEmpty;
            }
        }
        return std::move(report_);
    }

  private:
    bool StopRequested() const { return deps_.Stop != nullptr && deps_.Stop->load(); }

    void WaitForSlot() {
        std::unique_lock<std::mutex> lock(slotMutex_);
        slotFreed_.wait(lock, [&] { return running_ < std::max(1, options_.Jobs); });
    }

    std::chrono::system_clock::time_point Now() const {
        return deps_.Clock ? deps_.Clock() : std::chrono::system_clock::now();
    }

    // Boxes a succeeded record names by their hardware identity (as the scan read it) are
    // burnt already, whatever their family lets be read back: no serial is taken for them, so
    // the pool is said to run dry only when it does. The burn's own look before its first
    // write catches a box swapped since the scan.
    void SkipBoxesBurntBefore() {
        if (options_.Overwrite) {
            return;
        }
        for (BoxResult& box : report_.Boxes) {
            if (box.State != BoxState::NotStarted || box.Box.BoxId.empty()) {
                continue;
            }
            try {
                if (const auto earlier = ledger_.FindSucceededForBox(box.Box.BoxId)) {
                    box.State = BoxState::AlreadyBurnt;
                    box.BoxSerial = earlier->Serial;
                    box.Detail = ledger::AlreadyBurntText(*earlier);
                }
            } catch (const ledger::LedgerError&) {
                return;  // the burns say so when they cannot reach the pool
            }
        }
    }

    // The serial held for this box by an earlier burn that failed after sending it.
    std::optional<std::string> TakeHeld(BoxResult& box) {
        try {
            // By the box's identity as the scan read it; the burn reads it again before its
            // first write, and the pool refuses the serial to any other box.
            ledger::BoxRef ref = ledger::BoxFor(box.Box.Address, box.ModelIndex);
            ref.BoxId = box.Box.BoxId;
            return ledger_.ReserveHeld(ref);
        } catch (const ledger::LedgerError& e) {
            box.State = BoxState::Failed;
            box.Detail = kDetailPoolUnavailable + std::string(e.what());
            return std::nullopt;
        }
    }

    // The box's serial, from those taken ahead; when none is left, the serials of the next
    // `wanted` boxes (this one first) are taken in one transaction. Nothing when the pool is
    // empty (the batch then starts no further box) or cannot be read (this box fails, saying
    // why).
    std::optional<std::string> TakeSerial(BoxResult& box, int wanted) {
        if (ahead_.empty() && !poolDry_) {
            try {
                const std::vector<std::string> taken = ledger_.WithLock(
                    [&](ledger::Ledger& book) { return ledger::ReserveUnburnt(book, wanted); });
                poolDry_ = static_cast<int>(taken.size()) < wanted;
                ahead_.assign(taken.begin(), taken.end());
            } catch (const ledger::LedgerError& e) {
                box.State = BoxState::Failed;
                box.Detail = kDetailPoolUnavailable + std::string(e.what());
                return std::nullopt;
            }
        }
        if (ahead_.empty()) {
            report_.PoolRanOut = true;
            return std::nullopt;
        }
        std::string serial = std::move(ahead_.front());
        ahead_.pop_front();
        return serial;
    }

    // Serials taken for boxes that a stop request then left unstarted. Should the ledger fail
    // here, the reservations expire by themselves; no box is given them meanwhile.
    void GiveBack() {
        for (const std::string& serial : ahead_) {
            try {
                ledger_.Release(serial);
            } catch (const ledger::LedgerError&) {
            }
        }
        ahead_.clear();
    }

    void Burn(std::size_t index, const std::string& serial) {
        BoxResult& box = report_.Boxes[index];
        box.Serial = serial;
        if (events_.OnStarted) {
            events_.OnStarted(index, box);
        }
        WriteRequest request;
        request.SerialText = serial;
        request.Address = box.Box.Address;
        request.ModelIndex = box.ModelIndex;
        request.Verify = options_.Verify;
        const auto alreadyBurnt = std::make_shared<std::optional<ledger::LedgerRecord>>();
        request.BeforeCarrying = ledger::GuardedSentHook(
            ledger_, serial, ledger::BoxFor(box.Box.Address, box.ModelIndex), options_.Overwrite,
            alreadyBurnt);
        request.DuringCarrying = ledger::LeaseKeeper(ledger_, box.Box.Address);
        // The restart runs here, on this box's own thread, so the batch ends only once every
        // box has been sent its restart lines.
        const WriteResult result =
            RunWriteCommand(request, WriteDependencies{runner_, deps_.Probes, {}, {}});
        const bool succeeded = result.Outcome == WriteOutcome::Succeeded;
        if (succeeded && options_.Reboot) {
            RestartBox(runner_, BurnEndpoint(request));
        }
        box.State = succeeded ? BoxState::Succeeded : BoxState::Failed;
        // The box the serial went to is the one the burn found, whatever the scan saw there.
        if (result.BoxIdRead) {
            box.Box.BoxId = result.BoxId;
        }
        box.Check = result.Check;
        box.Failure = result.Failure;
        box.Detail = result.Detail;
        // A failure that sent nothing gives the serial back to the pool: another box may get
        // it, so it is not said to be this one's.
        if (ledger::ChangeFor(result) != ledger::PoolChange::Release) {
            box.BoxSerial = serial;
        }
        if (alreadyBurnt->has_value()) {
            // A box burnt before (a second batch over the same bench) is left as it is: its
            // serial goes back untouched and nothing is recorded of a burn that did not happen.
            // One holding the serial of another box's record is a copy of that identity.
            const bool duplicate = ledger::IsDuplicate(**alreadyBurnt, result.BoxId);
            box.State = duplicate ? BoxState::Duplicate : BoxState::AlreadyBurnt;
            box.Detail = duplicate ? ledger::DuplicateText(**alreadyBurnt)
                                   : ledger::AlreadyBurntText(**alreadyBurnt);
            // Found by the box's identity or by what it holds: either way the record's serial
            // is the one in the box, not the one this batch took for it.
            box.BoxSerial = (*alreadyBurnt)->Serial;
            {
                std::lock_guard<std::mutex> lock(slotMutex_);
                --running_;
            }
            slotFreed_.notify_one();
            try {
                ledger_.Release(serial);
            } catch (const ledger::LedgerError&) {
                // Never sent: the reservation ages back to free by itself.
            }
            box.Serial.clear();
            if (events_.OnFinished) {
                events_.OnFinished(index, box);
            }
            return;
        }
        // The box is done with adb: the next box may start while this one's record waits
        // for the ledger. The batch still ends only after every record.
        {
            std::lock_guard<std::mutex> lock(slotMutex_);
            --running_;
        }
        slotFreed_.notify_one();
        Record(box, request, result);
        if (events_.OnFinished) {
            events_.OnFinished(index, box);
        }
    }

    // Boxes that finish while a record is being written wait together, and the first of them
    // to reach the ledger writes them all in one transaction: one flush to disk for the group
    // rather than one each, in a row. A box's record is written when its Record returns.
    void Record(BoxResult& box, const WriteRequest& request, const WriteResult& result) {
        ledger::RecordChange change =
            ledger::BurnRecordChange(request, result, ledger_, Now(), false);
        if (!options_.Bench.empty()) {
            change.Record.Bench = options_.Bench;
        }
        box.Mac = change.Record.Mac;
        {
            std::lock_guard<std::mutex> lock(pendingMutex_);
            pending_.push_back({&box, std::move(change)});
        }
        ledger_.WithLock([&](ledger::Ledger& book) { RecordGroup(book); });
    }

    // Under the ledger's lock, which the boxes finishing meanwhile wait on with their records.
    void RecordGroup(ledger::Ledger& book) {
        std::vector<PendingRecord> group;
        {
            std::lock_guard<std::mutex> pendingLock(pendingMutex_);
            group.swap(pending_);
        }
        if (group.empty()) {
            return;  // an earlier box of the group wrote this one's record with its own
        }
        std::vector<ledger::RecordChange> records;
        for (const PendingRecord& each : group) {
            records.push_back(each.Change);
        }
        const ledger::RecordResult recorded =
            ledger::RecordOrSpool(&book, records, deps_.SpoolPath);
        for (const PendingRecord& each : group) {
            each.Box->Recorded = recorded.Recorded;
            if (!recorded.Recorded) {
                // The burns' outcomes stand; their serials stay sent in the pool (held), so
                // no other box is given them, and the records wait in the spool.
                ++report_.NotRecorded;
                std::string& detail = each.Box->Detail;
                detail += (detail.empty() ? "" : "; ") + std::string(ledger::kMsgNotRecorded) +
                          ": " + recorded.Error;
            }
        }
    }

    struct PendingRecord {
        BoxResult* Box;
        ledger::RecordChange Change;
    };

    const BatchOptions& options_;
    const BatchDependencies& deps_;
    const BatchEvents& events_;
    CancelToken cancel_;  // this batch's own: a scan stopped beside it ends none of its calls
    OperationRunner runner_;
    BatchReport report_;
    std::optional<ledger::LockedLedger> ownLock_;  // when the ledger given is not shared yet
    ledger::LockedLedger& ledger_;                 // every box's thread calls it through this
    std::deque<std::string> ahead_;  // taken for the next boxes, in pool order; Run's thread only
    bool poolDry_ = false;           // the pool gave fewer than asked: ask no more
    std::mutex pendingMutex_;
    std::vector<PendingRecord> pending_;  // guarded by pendingMutex_
    std::mutex slotMutex_;
    std::condition_variable slotFreed_;
    int running_ = 0;  // guarded by slotMutex_
};

}  // namespace

BatchReport RunBatch(const std::vector<DeviceRecord>& boxes, const BatchOptions& options,
                     const BatchDependencies& deps, const BatchEvents& events) {
    BatchRun run(options, deps, events);
    return run.Run(boxes);
}

const char* BoxStateName(BoxState state) {
    switch (state) {
        case BoxState::Unrecognised:
            return "unrecognised";
        case BoxState::NotStarted:
            return "not-started";
        case BoxState::Succeeded:
            return ledger::kOutcomeSucceeded;  // the same word as the box's record
        case BoxState::AlreadyBurnt:
            return "already-burnt";
        case BoxState::Duplicate:
            return "duplicate";
        case BoxState::Failed:
            break;
    }
    return ledger::kOutcomeFailed;
}

}  // namespace quenlor::batch
