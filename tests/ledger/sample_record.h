#pragma once
// One burn record as the ledger's tests, their child program and the benchmark write it: every
// field set, and texts that need CSV quoting (a comma, quotes, a line break, CJK).
#include <string>

#include "ledger/ledger.h"

namespace quenlor::ledger {

inline LedgerRecord SampleRecord(const std::string& serial, const char* outcome,
                                 const std::string& time) {
    LedgerRecord r;
    r.Time = time;
    r.Bench = "台架, \"一\"";
    r.Address = "127.0.0.5";
    r.Port = 5555;
    r.Model = "EC6108V9";
    r.Recipe = 4;
    r.Serial = serial;
    r.Mac = "45:67:89:ab:cd:ef";
    r.Outcome = outcome;
    r.Verification = "verified";
    r.Detail = "第二行, \"quoted\"\r\nand a line break";
    return r;
}

}  // namespace quenlor::ledger
