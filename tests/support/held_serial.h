#pragma once
// A serial that went to a box whose burn then failed after sending it: held for that box, as a
// late failure leaves it. For the tests of everything that shows or settles held serials.
#include <gtest/gtest.h>

#include <string>

#include "ledger/ledger.h"

namespace quenlor::test {

inline void HoldForBox(ledger::Ledger& book, const std::string& serial, const ledger::BoxRef& box,
                       const std::string& bench) {
    ASSERT_EQ(book.ClaimSerial(serial, box).Outcome, ledger::SerialClaim::Result::Claimed);
    ASSERT_TRUE(book.MarkSent(serial, box));
    ledger::LedgerRecord r;
    r.Time = "2026-12-15T09:22:44Z";
    r.Bench = bench;
    r.Address = box.Address;
    r.Port = box.Port;
    r.Model = box.Model;
    r.Serial = serial;
    r.Outcome = ledger::kOutcomeFailed;
    book.AddRecord(r, ledger::PoolChange::Hold);
}

}  // namespace quenlor::test
