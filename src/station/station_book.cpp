/*
 * Keeps the box at each address in held_ and the failure counts in failures_, with round_ as the
 * clock the back-off is measured by. Arrive enters a box, marked Burning at once when its model is
 * recognised; Finished later gives it another phase, and until then Departures, Unanswered and
 * Retry all leave it in place. Failure counts live apart from the held entries, so they outlast a
 * box's departure. Nothing here locks.
 */
#include "station/station_book.h"

#include <algorithm>

#include "burn/model_recognition.h"

namespace quenlor::station {

namespace {

// Whose failures count: the box wherever it is plugged in, else the address. Another box put
// where a failing one stood does not inherit its wait.
std::string BoxKey(const DeviceRecord& box) {
    // The "@" keeps an address key from reading as a box id in the same map.
    return box.BoxId.empty() ? "@" + box.Address : box.BoxId;
}

}  // namespace

int RoundsBackedOff(int failuresInARow) {
    if (failuresInARow < 2) {
        return 0;
    }
    // Two failures give 1 << 1 = 2 rounds, three give 4, seven give 64. The inner cap holds the
    // shift at 6, so a long run of failures cannot shift past the width of int.
    return std::min(1 << std::min(failuresInARow - 1, 6), kMostRoundsBackedOff);
}

std::vector<std::string> StationBook::Unheld(const std::vector<std::string>& plan) const {
    std::vector<std::string> unheld;
    for (const std::string& address : plan) {
        if (held_.find(address) == held_.end()) {
            unheld.push_back(address);
        }
    }
    return unheld;
}

Arrival StationBook::Arrive(const DeviceRecord& box) {
    if (box.Port.empty() || held_.count(box.Address) != 0 ||
        (box.Equipment.empty() && box.BuildId.empty() && box.Model.empty())) {
        return Arrival::Ignored;
    }
    // With round_ at 10, a second failure in a row sets NotBefore to 12: the box is ignored in
    // rounds 10 and 11 and accepted in round 12.
    if (const auto failed = failures_.find(BoxKey(box));
        failed != failures_.end() && round_ < failed->second.NotBefore) {
        return Arrival::Ignored;
    }
    HeldBox entry;
    entry.Box = box;
    entry.ModelIndex = RecognizeModel(box.Equipment, box.BuildId, box.Model);
    const bool recognised = entry.ModelIndex != kModelNotRecognised;
    entry.Phase = recognised ? BoxPhase::Burning : BoxPhase::Unrecognised;
    held_.emplace(box.Address, std::move(entry));
    return recognised ? Arrival::Burn : Arrival::Unrecognised;
}

std::vector<std::string> StationBook::Idle() const {
    std::vector<std::string> idle;
    for (const auto& [address, entry] : held_) {
        if (entry.Phase != BoxPhase::Burning) {
            idle.push_back(address);
        }
    }
    return idle;
}

std::vector<HeldBox> StationBook::Departures(const std::vector<std::string>& idleBefore,
                                             const DeviceListing& listing) {
    std::vector<HeldBox> gone;
    for (const std::string& address : idleBefore) {
        const auto found = held_.find(address);
        if (found == held_.end() || found->second.Phase == BoxPhase::Burning ||
            listing.Present(address)) {
            continue;
        }
        // Moved out before the erase, which destroys the map's entry.
        gone.push_back(std::move(found->second));
        held_.erase(found);
    }
    return gone;
}

std::vector<HeldBox> StationBook::Unanswered(const std::vector<PortAnswer>& answers,
                                             int absentRounds) {
    std::vector<HeldBox> gone;
    for (const PortAnswer& answer : answers) {
        const auto found = held_.find(answer.Address);
        if (found == held_.end() || found->second.Phase == BoxPhase::Burning) {
            continue;
        }
        HeldBox& box = found->second;
        box.Unanswered = answer.Answered ? 0 : box.Unanswered + 1;
        // With absentRounds at 2, miss, answer, miss leaves the count at 1 and the box stays; two
        // misses running drop it. The floor of 1 matters: at 0 a box that had just answered would
        // be dropped too.
        if (box.Unanswered >= std::max(1, absentRounds)) {
            gone.push_back(std::move(box));
            held_.erase(found);
        }
    }
    return gone;
}

void StationBook::Finished(const std::string& address, BoxPhase phase) {
    const auto found = held_.find(address);
    if (found == held_.end()) {
        return;
    }
    found->second.Phase = phase;
    const std::string key = BoxKey(found->second.Box);
    // Only a success or an already burnt box clears the count. Duplicate and NotStarted say
    // nothing about whether burning works, so they leave it as it was.
    if (phase == BoxPhase::Failed) {
        Failures& failures = failures_[key];
        ++failures.InARow;
        failures.NotBefore = round_ + RoundsBackedOff(failures.InARow);
    } else if (phase == BoxPhase::Succeeded || phase == BoxPhase::AlreadyBurnt) {
        failures_.erase(key);
    }
}

// A Burning entry must stay, because Finished looks it up by address to record the result.
bool StationBook::Retry(const std::string& address) {
    const auto found = held_.find(address);
    if (found == held_.end() ||
        (found->second.Phase != BoxPhase::Failed && found->second.Phase != BoxPhase::NotStarted)) {
        return false;
    }
    held_.erase(found);
    return true;
}

bool StationBook::AnyBurning() const {
    return std::any_of(held_.begin(), held_.end(),
                       [](const auto& each) { return each.second.Phase == BoxPhase::Burning; });
}

// The pointer reaches into held_: it stays good while other boxes come and go, but not once this
// entry is erased.
const HeldBox* StationBook::Find(const std::string& address) const {
    const auto found = held_.find(address);
    return found == held_.end() ? nullptr : &found->second;
}

}  // namespace quenlor::station
