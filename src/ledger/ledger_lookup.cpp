/*
 * Answers an operator's questions about the ledger by asking the Ledger it is given and keeping
 * nothing between calls. The record search folds both sides with PoolKey and walks all records
 * from the newest end; a LedgerError leaves it, while the free count turns one into nothing.
 */
#include "ledger/ledger_lookup.h"

#include <cstdio>
#include <ctime>

namespace quenlor::ledger {

std::optional<LedgerRecord> LatestRecordOf(Ledger& ledger, const std::string& serial) {
    const std::string key = PoolKey(serial);
    // Oldest first: the last that names the serial is the latest.
    const std::vector<LedgerRecord> records = ledger.RecordsSince("");
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (PoolKey(it->Serial) == key) {
            return *it;
        }
    }
    return std::nullopt;
}

std::string LocalTimeText(const std::string& utcTime) {
    std::tm utc{};
    char zulu = '\0';
    char rest = '\0';
    // Exactly seven conversions means the whole form matched: without the 'Z' there are six, and a
    // character after it fills rest and makes eight.
    if (std::sscanf(utcTime.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%c", &utc.tm_year, &utc.tm_mon,
                    &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &zulu, &rest) != 7 ||
        zulu != 'Z') {
        return utcTime;
    }
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
#ifdef _WIN32
    const std::time_t when = _mkgmtime(&utc);
#else
    const std::time_t when = timegm(&utc);
#endif
    if (when == static_cast<std::time_t>(-1)) {
        return utcTime;
    }
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
    // The local fields read as if they were UTC, less the moment itself: the offset, daylight
    // saving time included.
    std::tm fields = local;
    // At 17:22:44 local for 09:22:44 UTC this gives 28800 seconds.
    long offset = static_cast<long>(_mkgmtime(&fields) - when);
#else
    localtime_r(&when, &local);
    long offset = local.tm_gmtoff;
#endif
    // The sign is taken off first so the divisions work on a positive number: -12600 prints as
    // -0330.
    const char sign = offset < 0 ? '-' : '+';
    offset = offset < 0 ? -offset : offset;
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02ld%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, sign, offset / 3600, offset / 60 % 60);
    return text;
}

std::optional<long long> FreeSerials(Ledger& ledger) {
    try {
        return ledger.Counts().Free;
    } catch (const LedgerError&) {
        return std::nullopt;
    }
}

}  // namespace quenlor::ledger
