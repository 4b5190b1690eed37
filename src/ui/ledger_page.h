#pragma once
// The ledger page (烧写记录): which records it shows for the operator's filters, their rows in
// local time, the counts per model of what is shown, and the pool's figures. Pure.
#include <optional>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "ledger/ledger_lookup.h"
#include "report/spreadsheet.h"

namespace quenlor::ui {

enum class OutcomeFilter { All, Succeeded, Failed };

struct LedgerFilter {
    bool TodayOnly = true;
    OutcomeFilter Outcome = OutcomeFilter::All;
    std::string Search;  // part of a serial, a MAC or an address, any letter case
};

// A record's outcome in the operator's words: 成功, 失败, 串号不合法.
std::string RecordOutcomeWord(const std::string& outcome);

// 时间, 工位, 操作员, 地址, 型号, 串号, MAC, 结果, 校验, 原因, 原串号.
const std::vector<std::string>& LedgerPageColumns();

// The records the filter lets through, newest first. `today` is the local date
// ("2026-12-16") that TodayOnly keeps; each record's time is taken to local time first.
std::vector<ledger::LedgerRecord> ShownRecords(std::vector<ledger::LedgerRecord> records,
                                               const LedgerFilter& filter, const std::string& today,
                                               const ledger::TimeText& localTime);

// One row per record in LedgerPageColumns' order, the outcome and verification in words.
std::vector<std::vector<std::string>> LedgerPageRows(
    const std::vector<ledger::LedgerRecord>& records, const ledger::TimeText& localTime);

// The records as the page shows them, for a workbook: its columns and words, and the box's
// identity last (机顶盒ID); the time a date cell in local time, every other cell text.
SheetTable LedgerSheet(const std::vector<ledger::LedgerRecord>& records);

// "共 4 台（5 条记录） · EC6108V9 3 台 · MGV2000-U_HN 1 台": boxes, not records (a box by its
// identity, else its address), the models by count, most first.
std::string PerModelLine(const std::vector<ledger::LedgerRecord>& records);

// "串号池：剩余 F · 待处理 H · 已烧写 B · 作废 R"; what to say when it could not be read.
std::string PoolLine(const std::optional<ledger::PoolCounts>& counts);

// A held serial's line: the serial, its box, since when, why.
std::string HeldLine(const ledger::PoolEntry& entry, const ledger::TimeText& localTime);

}  // namespace quenlor::ui
