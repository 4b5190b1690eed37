/*
 * Turns ledger records into what the page and its workbook show. ShownRecords filters and reverses
 * the records; LedgerPageRows, PerModelLine and LedgerSheet then each work from the list they are
 * given, so the same filtered list must go to all of them for their figures to agree. Time
 * conversion is passed in as a function, and the code keeps no state between calls beyond its
 * constant tables.
 */
#include "ui/ledger_page.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <utility>

#include "burn/failure_words.h"

namespace quenlor::ui {
namespace {

// The cast to unsigned char matters: tolower is undefined for a negative char, which UTF-8 bytes
// can be. It works byte by byte, so it is meant for ASCII letters.
std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Finds the search text anywhere in one of the three fields, with both sides lowered: "a1" finds a
// MAC containing "A1". The text is taken as typed, so spaces count too.
bool Matches(const ledger::LedgerRecord& record, const std::string& search) {
    if (search.empty()) {
        return true;
    }
    const std::string wanted = Lower(search);
    for (const std::string* field : {&record.Serial, &record.Mac, &record.Address}) {
        if (Lower(*field).find(wanted) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool OutcomeShown(const ledger::LedgerRecord& record, OutcomeFilter filter) {
    switch (filter) {
        case OutcomeFilter::Succeeded:
            return record.Outcome == ledger::kOutcomeSucceeded;
        case OutcomeFilter::Failed:
            // Everything short of success counts as failed here, so a refused serial
            // (kOutcomeInvalidSerial) shows under this filter as well.
            return record.Outcome != ledger::kOutcomeSucceeded;
        case OutcomeFilter::All:
            break;
    }
    return true;
}

std::string VerificationWord(const std::string& verification) {
    static const std::pair<const char*, const char*> kWords[] = {
        {"verified", "已校验"},
        {"mismatch", kWordsMismatch},
        {"unverifiable", "无法校验"},
        {"off", "未校验"},
    };
    for (const auto& [name, word] : kWords) {
        if (verification == name) {
            return word;
        }
    }
    // An unknown value is shown as stored rather than hidden, so a new kind of verification still
    // reaches the operator.
    return verification;
}

}  // namespace

std::string RecordOutcomeWord(const std::string& outcome) {
    if (outcome == ledger::kOutcomeSucceeded) {
        return "成功";
    }
    if (outcome == ledger::kOutcomeFailed) {
        return "失败";
    }
    if (outcome == ledger::kOutcomeInvalidSerial) {
        return "串号不合法";
    }
    return outcome;
}

const std::vector<std::string>& LedgerPageColumns() {
    static const std::vector<std::string> kColumns = {
        "时间", "工位", "操作员", "地址", "型号", "串号", "MAC", "结果", "校验", "原因", "原串号"};
    return kColumns;
}

std::vector<ledger::LedgerRecord> ShownRecords(std::vector<ledger::LedgerRecord> records,
                                               const LedgerFilter& filter, const std::string& today,
                                               const ledger::TimeText& localTime) {
    std::vector<ledger::LedgerRecord> shown;
    // The ledger gives them oldest first; the operator wants the last burn on top.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        // rfind with position 0 tests only the start of the text: with today "2026-12-16",
        // "2026-12-16 09:30" stays and "2026-12-15 23:59" is skipped. It relies on localTime
        // putting the date first in the same form as today.
        if (filter.TodayOnly && localTime(it->Time).rfind(today, 0) != 0) {
            continue;
        }
        if (OutcomeShown(*it, filter.Outcome) && Matches(*it, filter.Search)) {
            // Moving is fine because records is this function's own copy and the element is not
            // read again.
            shown.push_back(std::move(*it));
        }
    }
    return shown;
}

std::vector<std::vector<std::string>> LedgerPageRows(
    const std::vector<ledger::LedgerRecord>& records, const ledger::TimeText& localTime) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(records.size());
    for (const ledger::LedgerRecord& r : records) {
        // The order of these eleven cells must follow LedgerPageColumns; nothing checks it, and a
        // change in one place alone would put values under the wrong titles.
        rows.push_back({localTime(r.Time), r.Bench, r.Operator,
                        r.Address + ":" + std::to_string(r.Port), r.Model, r.Serial, r.Mac,
                        RecordOutcomeWord(r.Outcome), VerificationWord(r.Verification), r.Detail,
                        r.PreviousSerial});
    }
    return rows;
}

SheetTable LedgerSheet(const std::vector<ledger::LedgerRecord>& records) {
    SheetTable sheet;
    sheet.Name = "烧写记录";
    sheet.Header = LedgerPageColumns();
    sheet.Header.emplace_back("机顶盒ID");
    // Sized after the identity column is added, so each of the twelve columns has a kind. Text
    // keeps long digit strings such as serials from being treated as numbers.
    sheet.Kinds.assign(sheet.Header.size(), CellKind::Text);
    sheet.Kinds[0] = CellKind::Time;
    // The stored UTC time: the workbook shows it in the reader's local time as a date.
    sheet.Rows = LedgerPageRows(records, [](const std::string& utc) { return utc; });
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Rows and records share their indexes because LedgerPageRows makes exactly one row per
        // record, in order.
        sheet.Rows[i].push_back(records[i].BoxId);
    }
    return sheet;
}

std::string PerModelLine(const std::vector<ledger::LedgerRecord>& records) {
    // A box burnt twice, or failed and then burnt, is one box: known by its identity, by its
    // address only where the record names none.
    const auto boxOf = [](const ledger::LedgerRecord& r) {
        // The "@" keeps an address from being taken for an identity that happens to have the same
        // text.
        return r.BoxId.empty() ? "@" + r.Address : r.BoxId;
    };
    std::map<std::string, std::set<std::string>> boxes;
    std::set<std::string> all;
    for (const ledger::LedgerRecord& r : records) {
        boxes[r.Model.empty() ? "-" : r.Model].insert(boxOf(r));
        // The total has its own set because a box recorded under two models counts once under each
        // but only once overall. The model counts can therefore add up to more than the total.
        all.insert(boxOf(r));
    }
    std::vector<std::pair<std::string, std::size_t>> byCount;
    for (const auto& [model, ids] : boxes) {
        byCount.emplace_back(model, ids.size());
    }
    // The map yields models in name order and the stable sort keeps that order among equal counts:
    // A 1, B 3, C 1 becomes B 3, A 1, C 1.
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string line =
        "共 " + std::to_string(all.size()) + " 台（" + std::to_string(records.size()) + " 条记录）";
    for (const auto& [model, count] : byCount) {
        line += " · " + model + " " + std::to_string(count) + " 台";
    }
    return line;
}

std::string PoolLine(const std::optional<ledger::PoolCounts>& counts) {
    if (!counts) {
        return "串号池：无法读取";
    }
    return "串号池：剩余 " + std::to_string(counts->Free) + " · 待处理 " +
           std::to_string(counts->Held) + " · 已烧写 " + std::to_string(counts->Burnt) +
           " · 作废 " + std::to_string(counts->Retired);
}

std::string HeldLine(const ledger::PoolEntry& entry, const ledger::TimeText& localTime) {
    // Appended piece by piece: GCC 12 at -O3 takes `"x" + std::string` for an overlapping copy.
    std::string line = entry.Serial;
    line.append("  ").append(entry.Box.Address);
    // A port of 0 or less is left out, so the address stands alone without ":0".
    if (entry.Box.Port > 0) {
        line.append(":").append(std::to_string(entry.Box.Port));
    }
    line.append("  ").append(localTime(entry.Time)).append("  ").append(entry.Bench);
    if (!entry.Reason.empty()) {
        line.append("  ").append(entry.Reason);
    }
    return line;
}

}  // namespace quenlor::ui
