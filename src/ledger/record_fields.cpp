/*
 * Converts a ledger record to a flat list of texts and back, and maps pool states to their names
 * and counts. The record functions rely on field positions, so the order of kRecordFieldNames, the
 * numbers in RecordFieldKind and the indexes in both conversions have to change together. The rest
 * derives the key a serial is matched by and makes random claim tokens.
 */
#include "ledger/record_fields.h"

#include <random>

namespace quenlor::ledger {

namespace {

// Reads unsigned decimal digits only: a sign, a space or any other character makes the whole
// result 0, as does empty text. The limit is tested before each multiplication, so 1000000009 is
// still read but 1000000010 gives 0, well before a 32-bit int could overflow.
int ToInt(const std::string& text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > 100000000) {
            return 0;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Indexed by the numeric value of PoolState, in both directions, so the order here has to follow
// the enum's.
constexpr std::array<const char*, 6> kStateNames = {"free", "reserved", "sent",
                                                    "held", "burnt",    "retired"};

}  // namespace

// Positions in kRecordFieldNames: 3 is port, 5 is recipe, 11 is reuse.
FieldKind RecordFieldKind(std::size_t field) {
    switch (field) {
        case 3:
        case 5:
            return FieldKind::Number;
        case 11:
            return FieldKind::Flag;
        default:
            return FieldKind::Text;
    }
}

std::vector<std::string> RecordValues(const LedgerRecord& r, Flags flags) {
    const char* reuse = flags == Flags::Words ? (r.Reuse ? "yes" : "no") : (r.Reuse ? "1" : "0");
    return {r.Time,        r.Bench,
            r.Address,     std::to_string(r.Port),
            r.Model,       std::to_string(r.Recipe),
            r.Serial,      r.Mac,
            r.Outcome,     r.Verification,
            r.Detail,      reuse,
            r.Operator,    r.PreviousSerial,
            r.PreviousMac, r.BoxId};
}

LedgerRecord RecordFromValues(const std::vector<std::string>& v) {
    LedgerRecord r;
    // A list shorter than twelve yields a default record, not a partly filled one.
    if (v.size() < kFirstVersionFields) {
        return r;
    }
    r.Time = v[0];
    r.Bench = v[1];
    r.Address = v[2];
    r.Port = ToInt(v[3]);
    r.Model = v[4];
    r.Recipe = ToInt(v[5]);
    r.Serial = v[6];
    r.Mac = v[7];
    r.Outcome = v[8];
    r.Verification = v[9];
    r.Detail = v[10];
    r.Reuse = v[11] == "yes" || v[11] == "1" || v[11] == "t" || v[11] == "true";
    // The three fields are read together or not at all: a list of 13 or 14 values is treated like
    // one of twelve.
    if (v.size() >= kSecondVersionFields) {
        r.Operator = v[12];
        r.PreviousSerial = v[13];
        r.PreviousMac = v[14];
    }
    if (v.size() >= kRecordFieldNames.size()) {
        r.BoxId = v[15];
    }
    return r;
}

std::string RecordColumnList() {
    std::string list;
    for (const char* name : kRecordFieldNames) {
        list += (list.empty() ? "" : ", ") + std::string(name);
    }
    return list;
}

const char* PoolStateName(PoolState state) {
    return kStateNames[static_cast<std::size_t>(state)];
}

PoolState ParsePoolState(const std::string& name) {
    for (std::size_t i = 0; i < kStateNames.size(); ++i) {
        if (name == kStateNames[i]) {
            return static_cast<PoolState>(i);
        }
    }
    return PoolState::Free;
}

void AddCount(PoolCounts& counts, PoolState state, long long n) {
    switch (state) {
        case PoolState::Free:
            counts.Free += n;
            break;
        case PoolState::Reserved:
            counts.Reserved += n;
            break;
        case PoolState::Sent:
        case PoolState::Held:
            counts.Held += n;
            break;
        case PoolState::Burnt:
            counts.Burnt += n;
            break;
        case PoolState::Retired:
            counts.Retired += n;
            break;
    }
}

// The last twelve characters of the pool key, or the whole key when it is shorter. A key of 32
// characters is cut at index 20, the same start as the schema upgrade's one-based substr(serial,
// 21).
std::string MacKey(const std::string& serial) {
    const std::string key = PoolKey(serial);
    return key.size() >= 12 ? key.substr(key.size() - 12) : key;
}

std::string NewClaimToken() {
    std::random_device random;
    std::string token;
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        // Four random bits pick one of the sixteen digits, so the 32 draws give a token of 128
        // bits.
        token += kHex[random() & 15U];
    }
    return token;
}

}  // namespace quenlor::ledger
