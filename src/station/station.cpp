#include "station/station.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "burn/model_table.h"
#include "burn/serial_rules.h"
#include "ledger/burn_record.h"
#include "ledger/locked_ledger.h"
#include "ledger/record_spool.h"
#include "station/adb_devices.h"

namespace quenlor::station {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kPollStep = std::chrono::milliseconds(10);
// A box on the bench's own network answers a connect within milliseconds; the scan's probe
// time may be set shorter than a busy box needs.
constexpr int kPresenceMs = 300;

int PortNumber(const std::string& port) {
    int number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    return error == std::errc() && end == port.data() + port.size() ? number : 0;
}

// The connections adb keeps to a box that is gone: the port it was found on, and any other
// the burn reconnected on.
std::vector<std::string> StaleEndpoints(const DeviceRecord& box, const DeviceListing& listing) {
    std::vector<std::string> endpoints = {box.Address + ":" + box.Port};
    for (const ListedDevice& device : listing.Devices) {
        if (device.Address == box.Address && device.Port != 0 &&
            std::find(endpoints.begin(), endpoints.end(), device.Endpoint) == endpoints.end()) {
            endpoints.push_back(device.Endpoint);
        }
    }
    return endpoints;
}

std::string ModelText(int index, const DeviceRecord& box) {
    return index >= 0 && index < kModelCount
               ? std::string(ModelTable[static_cast<std::size_t>(index)].Name)
               : box.Model;
}

StationEvent BoxEvent(EventKind kind, const DeviceRecord& box, int modelIndex) {
    StationEvent event;
    event.Kind = kind;
    event.Time = std::chrono::system_clock::now();
    event.Address = box.Address;
    event.Port = box.Port;
    event.Model = ModelText(modelIndex, box);
    event.BoxId = box.BoxId;
    return event;
}

// A box the batch finished, or left unstarted: what the operator is told of it.
StationEvent ResultEvent(const batch::BoxResult& box) {
    const EventKind kind = box.State == batch::BoxState::Succeeded ? EventKind::Succeeded
                           : box.State == batch::BoxState::Failed  ? EventKind::Failed
                                                                   : EventKind::Skipped;
    StationEvent event = BoxEvent(kind, box.Box, box.ModelIndex);
    event.Serial = box.Serial;
    event.BoxSerial = box.BoxSerial;
    event.Mac = box.Mac;
    event.Outcome = batch::BoxStateName(box.State);
    event.Verification = ledger::VerificationName(box.Check);
    event.Detail = box.Detail;
    event.Failure = box.Failure;
    return event;
}

BoxPhase PhaseOf(batch::BoxState state) {
    switch (state) {
        case batch::BoxState::Succeeded:
            return BoxPhase::Succeeded;
        case batch::BoxState::AlreadyBurnt:
            return BoxPhase::AlreadyBurnt;
        case batch::BoxState::Duplicate:
            return BoxPhase::Duplicate;
        case batch::BoxState::NotStarted:
            return BoxPhase::NotStarted;
        case batch::BoxState::Unrecognised:
            return BoxPhase::Unrecognised;
        case batch::BoxState::Failed:
            break;
    }
    return BoxPhase::Failed;
}

}  // namespace

struct Station::Impl {
    Impl(StationOptions o, StationDependencies d, StationCallbacks c)
        : options(std::move(o)),
          deps(std::move(d)),
          callbacks(std::move(c)),
          locked(ledger::Shared(deps.Ledger, ownLock)),
          runner(deps.Runner, cancel),
          scanner(runner, deps.Probes) {}

    StationOptions options;
    StationDependencies deps;
    StationCallbacks callbacks;
    std::optional<ledger::LockedLedger> ownLock;  // when the ledger given is not shared yet
    ledger::LockedLedger& locked;  // the one way to the ledger for every burn and the station
    CancelToken cancel;  // this station's own: a scan stopped beside it ends none of its calls
    OperationRunner runner;
    Scanner scanner;  // the rounds' thread only

    struct Burn {
        std::thread Thread;
        bool Done = false;  // guarded by mutex
    };

    std::mutex mutex;  // guards what follows
    StationBook book;
    StationSummary summary;
    SteadyClock::time_point lastActivity = SteadyClock::now();
    int burnsRunning = 0;
    std::condition_variable burnEnded;
    std::list<Burn> burns;
    bool echoTold = false;
    bool shortageTold = false;

    std::mutex eventMutex;  // one event at a time
    std::atomic<bool> stopBurns{false};
    std::atomic<bool> poolOut{false};
    std::atomic<bool> poolLow{false};

    void Emit(const StationEvent& event) {
        std::lock_guard<std::mutex> lock(eventMutex);
        if (callbacks.OnEvent) {
            callbacks.OnEvent(event);
        }
    }

    void CheckPool() {
        if (poolLow.load()) {
            return;
        }
        long long free = 0;
        try {
            free = locked.Counts().Free;
        } catch (const ledger::LedgerError&) {
            return;  // the burns say so when they cannot reach the pool
        }
        if (free < options.PoolLowWarning && !poolLow.exchange(true) && callbacks.OnPoolLow) {
            callbacks.OnPoolLow(free);
        }
    }

    void Departures() {
        std::vector<std::string> idle;
        std::vector<Prober::Endpoint> ports;
        {
            std::lock_guard<std::mutex> lock(mutex);
            idle = book.Idle();
            for (const std::string& address : idle) {
                ports.emplace_back(address, PortNumber(book.Find(address)->Box.Port));
            }
        }
        if (idle.empty()) {
            return;
        }
        // Both taken after the idle ones were named: a burn that ends meanwhile cannot be
        // judged by a look made while it had its connection down between two of its steps.
        const DeviceListing listing = ParseAdbDevices(runner.Run(kDevicesLine).Output);
        // adb keeps listing a box whose power was cut, so the box itself must answer.
        const std::vector<bool> answered =
            deps.Probes.ProbeTcpPorts(ports, std::max(options.Probe.ProbeTimeoutMs, kPresenceMs));
        std::vector<PortAnswer> answers;
        for (std::size_t i = 0; i < ports.size(); ++i) {
            answers.push_back({ports[i].first, i < answered.size() && answered[i]});
        }
        std::vector<HeldBox> gone;
        std::vector<HeldBox> silent;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (listing.Valid) {  // else adb said nothing usable: nobody is judged gone on it
                gone = book.Departures(idle, listing);
            }
            silent = book.Unanswered(answers, options.AbsentRounds);
        }
        for (const HeldBox& box : gone) {
            Emit(BoxEvent(EventKind::Left, box.Box, box.ModelIndex));
        }
        for (const HeldBox& box : silent) {
            // adb would go on answering for the dead connection, and whatever comes up at the
            // address next must be reached afresh.
            for (const std::string& endpoint : StaleEndpoints(box.Box, listing)) {
                runner.Run("adb disconnect " + endpoint);
            }
            StationEvent left = BoxEvent(EventKind::Left, box.Box, box.ModelIndex);
            left.Detail =
                "ADB 端口连续 " + std::to_string(box.Unanswered) + " 轮无应答，已断开 adb 连接";
            Emit(left);
        }
    }

    void Notice(ScanNotice notice) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            bool& told = notice == ScanNotice::EchoNotPermitted ? echoTold : shortageTold;
            if (told) {
                return;
            }
            told = true;
        }
        if (callbacks.OnNotice) {
            callbacks.OnNotice(notice);
        }
    }

    // The unheld addresses, probed and identified as a parallel scan does it.
    std::vector<DeviceRecord> Identify(const std::atomic<bool>& stop) {
        std::vector<std::string> unheld;
        {
            std::lock_guard<std::mutex> lock(mutex);
            unheld = book.Unheld(options.Addresses);
        }
        std::mutex rowsMutex;
        std::vector<DeviceRecord> rows;
        if (unheld.empty()) {
            return rows;
        }
        ScanEvents events;
        events.OnRow = [&](int, const DeviceRecord& record) {
            std::lock_guard<std::mutex> lock(rowsMutex);
            rows.push_back(record);
        };
        events.OnNotice = [this](ScanNotice notice) { Notice(notice); };
        scanner.Start(std::move(unheld), options.Probe, events, ScanStrategy::Parallel);
        while (scanner.Running() && !stop.load()) {
            std::this_thread::sleep_for(kPollStep);
        }
        scanner.Stop();  // no-op for a finished scan; a stopped one delivers nothing more
        scanner.Wait();
        std::lock_guard<std::mutex> lock(rowsMutex);
        return rows;
    }

    // Records a burn had to leave in the spool (the ledger busy or down) go in as soon as the
    // ledger takes them again: until then their serials' rows say only "sent".
    void ReplaySpool() {
        try {
            ledger::ReplayPendingSpool(locked, deps.SpoolPath);
        } catch (const ledger::LedgerError&) {
            // Still refused: kept in the spool for the next round.
        }
    }

    void Round(const std::atomic<bool>& stop) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            book.NextRound();
        }
        Reap();
        ReplaySpool();
        Departures();
        if (stop.load() || poolOut.load()) {
            return;
        }
        std::vector<DeviceRecord> toBurn;
        for (const DeviceRecord& record : Identify(stop)) {
            Arrival arrival;
            int modelIndex = -1;
            {
                std::lock_guard<std::mutex> lock(mutex);
                arrival = book.Arrive(record);
                if (arrival != Arrival::Ignored) {
                    modelIndex = book.Find(record.Address)->ModelIndex;
                    lastActivity = SteadyClock::now();
                }
            }
            if (arrival == Arrival::Ignored) {
                continue;
            }
            Emit(BoxEvent(EventKind::Arrived, record, modelIndex));
            if (arrival == Arrival::Unrecognised) {
                StationEvent skipped = BoxEvent(EventKind::Skipped, record, modelIndex);
                skipped.Outcome = batch::BoxStateName(batch::BoxState::Unrecognised);
                skipped.Detail = batch::kDetailUnrecognised;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++summary.Skipped;
                }
                Emit(skipped);
            } else {
                toBurn.push_back(record);
            }
        }
        if (!toBurn.empty()) {
            StartBurn(std::move(toBurn));
        }
    }

    void StartBurn(std::vector<DeviceRecord> boxes) {
        std::lock_guard<std::mutex> lock(mutex);
        ++burnsRunning;
        Burn& burn = burns.emplace_back();
        burn.Thread =
            std::thread([this, &burn, boxes = std::move(boxes)] { BurnBoxes(boxes, burn); });
    }

    void BurnBoxes(const std::vector<DeviceRecord>& boxes, Burn& burn) {
        std::vector<char> told(boxes.size(), 0);
        batch::BatchEvents events;
        events.OnStarted = [this](std::size_t, const batch::BoxResult& box) {
            StationEvent event = BoxEvent(EventKind::Burning, box.Box, box.ModelIndex);
            event.Serial = box.Serial;
            event.Mac = SerialToMac(box.Serial);
            Emit(event);
        };
        events.OnFinished = [this, &told](std::size_t index, const batch::BoxResult& box) {
            told[index] = 1;
            Finish(box);
        };
        const batch::BatchReport report = batch::RunBatch(
            boxes, options.Batch,
            {runner, deps.Probes, locked, deps.Clock, &stopBurns, deps.SpoolPath}, events);
        for (std::size_t i = 0; i < report.Boxes.size(); ++i) {
            if (told[i] == 0) {
                Finish(report.Boxes[i]);  // never started: the pool, a stop, an unreadable pool
            }
        }
        if (report.PoolRanOut) {
            poolOut.store(true);
        }
        CheckPool();
        std::lock_guard<std::mutex> lock(mutex);
        summary.NotRecorded += report.NotRecorded;
        summary.PoolRanOut = summary.PoolRanOut || report.PoolRanOut;
        lastActivity = SteadyClock::now();
        --burnsRunning;
        burn.Done = true;
        burnEnded.notify_all();
    }

    void Finish(const batch::BoxResult& box) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            book.Finished(box.Box.Address, PhaseOf(box.State));
            switch (box.State) {
                case batch::BoxState::Succeeded:
                    ++summary.Succeeded;
                    break;
                case batch::BoxState::Failed:
                    ++summary.Failed;
                    break;
                case batch::BoxState::Duplicate:
                    ++summary.Duplicates;
                    break;
                default:
                    ++summary.Skipped;
            }
        }
        Emit(ResultEvent(box));
    }

    // Joins the burns that have ended; the rounds' thread only.
    void Reap() {
        std::list<Burn> ended;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto it = burns.begin(); it != burns.end();) {
                const auto next = std::next(it);
                if (it->Done) {
                    ended.splice(ended.end(), burns, it);
                }
                it = next;
            }
        }
        for (Burn& each : ended) {
            each.Thread.join();
        }
    }

    void WaitForBurns() {
        {
            std::unique_lock<std::mutex> lock(mutex);
            burnEnded.wait(lock, [this] { return burnsRunning == 0; });
        }
        Reap();
    }

    bool Idle() {
        if (options.IdleMs <= 0) {
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex);
        return burnsRunning == 0 &&
               SteadyClock::now() - lastActivity >= std::chrono::milliseconds(options.IdleMs);
    }
};

Station::Station(StationOptions options, StationDependencies deps, StationCallbacks callbacks)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(deps), std::move(callbacks))) {}

Station::~Station() {
    impl_->stopBurns.store(true);
    impl_->WaitForBurns();
}

StationSummary Station::Run(const std::atomic<bool>& stop) {
    impl_->CheckPool();
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->lastActivity = SteadyClock::now();
    }
    const auto interval = std::chrono::milliseconds(std::max(1, impl_->options.IntervalMs));
    while (!stop.load() && !impl_->poolOut.load()) {
        const auto next = SteadyClock::now() + interval;
        impl_->Round(stop);
        if (impl_->Idle()) {
            break;
        }
        while (!stop.load() && !impl_->poolOut.load() && SteadyClock::now() < next) {
            std::this_thread::sleep_for(kPollStep);
        }
    }
    if (stop.load()) {
        impl_->stopBurns.store(true);
    }
    impl_->WaitForBurns();
    std::lock_guard<std::mutex> lock(impl_->mutex);
    StationSummary summary = impl_->summary;
    summary.Stopped = stop.load();
    return summary;
}

void Station::Round(const std::atomic<bool>& stop) {
    impl_->Round(stop);
}

void Station::WaitForBurns() {
    impl_->WaitForBurns();
}

bool Station::Retry(const std::string& address) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->book.Retry(address);
}

bool Station::PoolLow() const {
    return impl_->poolLow.load();
}

bool Station::PoolRanOut() const {
    return impl_->poolOut.load();
}

}  // namespace quenlor::station
