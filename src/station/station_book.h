#pragma once
// Which boxes a station holds, address by address, and the rules of arrival and departure:
// an address is probed only while nothing is held there; a box is burnt once per arrival;
// a box that leaves is forgotten, so whatever answers there next arrives afresh. A box leaves
// when adb's listing loses it or when it stops answering at its port: adb keeps listing a box
// whose power was cut (it sends nothing on an idle connection, so it never learns the peer is
// gone). Pure; the station calls it under its own lock.
#include <map>
#include <string>
#include <vector>

#include "discovery/device_probe.h"
#include "station/adb_devices.h"

namespace quenlor::station {

enum class BoxPhase {
    Unrecognised,  // no model matched: left alone while it stays
    Burning,       // handed to the burn; never judged gone until it is back
    Succeeded,
    Failed,        // stays failed while present; burnt again only after it left, or on Retry
    AlreadyBurnt,  // holds a serial recorded as burnt
    Duplicate,     // holds a serial recorded for another box: left alone while it stays
    NotStarted,    // the pool ran out, or the station stopped, before its turn
};

enum class Arrival {
    Ignored,       // no ADB port, or adb did not connect: not held, probed again next round
    Unrecognised,  // held, not burnt
    Burn,          // held, to be handed to the burn now
};

// A box whose burns keep failing (one that restarts whenever it is read, say) is burnt once per
// arrival, and after its second failure in a row only once this many rounds have passed since
// the last: 2, 4, 8 ... up to kMostRoundsBackedOff. A success forgets its failures.
inline constexpr int kMostRoundsBackedOff = 64;
int RoundsBackedOff(int failuresInARow);

// Rounds in a row a held box may leave its port unanswered before it counts as gone (settings
// key StationAbsentRounds): one missed connect may be the network's, not the box's.
inline constexpr int kDefaultAbsentRounds = 2;

struct HeldBox {
    DeviceRecord Box;
    int ModelIndex = -1;
    BoxPhase Phase = BoxPhase::Unrecognised;
    int Unanswered = 0;  // rounds in a row its port did not answer
};

// One idle held box's port, and whether it answered this round.
struct PortAnswer {
    std::string Address;
    bool Answered = false;
};

class StationBook {
  public:
    // The addresses of the plan with nothing held, in the plan's order.
    std::vector<std::string> Unheld(const std::vector<std::string>& plan) const;

    // A box identified at an unheld address. A box whose three identity properties all came
    // back empty is taken as one adb did not connect to yet (a box still starting); one backed
    // off after failures in a row is not held yet either.
    Arrival Arrive(const DeviceRecord& box);

    // The station's rounds, counted for the back-off.
    void NextRound() { ++round_; }

    // The held addresses not burning: those a listing taken after this call may judge.
    std::vector<std::string> Idle() const;

    // Of the addresses idle before the listing was taken, those it shows no connection to in
    // state "device": forgotten and returned (a box that started burning meanwhile, or was
    // forgotten by Retry, is not among them).
    std::vector<HeldBox> Departures(const std::vector<std::string>& idleBefore,
                                    const DeviceListing& listing);

    // Of the boxes probed (all idle before the probes), those whose port has now gone
    // unanswered absentRounds rounds in a row: forgotten and returned. An answer clears the
    // count; a box that started burning meanwhile, or was forgotten, is not judged.
    std::vector<HeldBox> Unanswered(const std::vector<PortAnswer>& answers, int absentRounds);

    // The burn of the box at address ended so.
    void Finished(const std::string& address, BoxPhase phase);

    // A failed or unstarted box is forgotten, so the next round finds it afresh and burns it
    // (its held serial first). False for any other box.
    bool Retry(const std::string& address);

    bool AnyBurning() const;
    const HeldBox* Find(const std::string& address) const;

  private:
    struct Failures {
        int InARow = 0;
        long long NotBefore = 0;  // the round from which it is burnt again
    };
    std::map<std::string, HeldBox> held_;
    std::map<std::string, Failures> failures_;  // by BoxKey
    long long round_ = 0;
};

}  // namespace quenlor::station
