#pragma once
// The operator's release of a held serial, for the window and the command line alike: the box
// the serial went to is read first, and one that still holds the serial or its MAC keeps it
// held. A box that could not be read is the operator's word, and the reason recorded says so.
#include <string>

#include "ledger/ledger.h"
#include "link/command_runner.h"
#include "link/probes.h"

namespace quenlor::ledger {

inline constexpr const char* kMsgReleaseWhileBurning =
    "该串号的机顶盒正在烧写, 不能释放 (请等烧写结束)";

// "串号 S 已不是待处理状态": a serial the operator picked is no longer held.
std::string NotHeldText(const std::string& serial);

struct HeldRelease {
    bool Released = false;
    bool NotHeld = false;  // the serial is not (or no longer) held: nothing to release
    std::string Refusal;   // why not: the box holds it, or it is not held (empty when released)
    std::string Note;      // what could not be checked, recorded with the reason
};

// Refused while a burn holds the box's lease (it may be writing the serial right now). A ledger
// threads share is given as its LockedLedger: no lock is held while the box is read.
HeldRelease ReleaseAfterLook(Ledger& ledger, const std::string& serial, const std::string& reason,
                             CommandRunner& runner, Prober& prober);

}  // namespace quenlor::ledger
