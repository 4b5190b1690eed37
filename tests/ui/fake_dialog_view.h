/*
 * Calls from the dialog land in public fields, mostly maps keyed by control id, which tests preset
 * for the getters to answer from and read back afterwards. Work from other threads goes through
 * RunOnUiThread into a queue, and Pump or PumpUntil runs it on the thread that calls them. The
 * mutex covers that queue alone, so everything else should be touched from the pumping thread
 * only.
 */
#pragma once
// A DialogView that keeps each control's state in memory, logs the calls whose order
// matters, and runs posted tasks only when a test pumps them.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ui/dialog_view.h"

namespace quenlor::ui::testing {

struct Progress {
    int Minimum = 0;
    int Maximum = 100;
    int Step = 10;
    int Position = 0;
};

class FakeDialogView final : public DialogView {
  public:
    std::map<int, std::string> Texts;
    std::map<int, bool> Checked;
    std::map<int, AddressNumbers> Addresses;
    std::map<int, bool> Visible;  // absent: as the template has it (shown)
    std::vector<std::string> ComboItems;
    int ComboSelection = -1;
    std::map<int, std::vector<std::vector<std::string>>> Rows;
    std::map<int, std::vector<ListColumn>> Columns;
    Progress Bar;
    int Focus = 0;
    std::vector<std::pair<std::string, MessageKind>> Messages;
    std::vector<bool> BusyChanges;
    std::map<std::tuple<int, int, int>, CellLook> Looks;  // (list, row, column)
    // "message:<text>", "address:<id>", "focus:<id>", "page:board", ...
    std::vector<std::string> Log;
    std::map<int, std::vector<int>> Selected;
    std::string Clipboard;
    std::string SavePathAnswer;  // what the save-file box returns; empty: cancelled
    // Called inside ShowMessage, as a modal box's nested event loop would run.
    std::function<void()> WhileMessageOpen;
    std::vector<std::string> Questions;
    bool AnswerYes = false;
    std::map<int, int> SelectedRow;

    std::string GetText(int id) override { return Texts[id]; }
    void SetText(int id, const std::string& text) override {
        Texts[id] = text;
        // Set even for an empty text. After SetText(5, "AB"), typing "C" leaves "C" and then "D"
        // makes "CD", since the first typing clears the mark; typing nothing keeps it.
        filled_[id] = true;
        Log.push_back("text:" + std::to_string(id) + "=" + text);
    }
    // The operator's typing (or a scanner's burst) at the end of a field, as the views take it:
    // it replaces a text the program filled in.
    void Type(int id, const std::string& text) {
        if (filled_[id] && !text.empty()) {
            Texts[id].clear();
            filled_[id] = false;
        }
        Texts[id] += text;
    }
    bool IsChecked(int id) override { return Checked[id]; }
    void SetChecked(int id, bool checked) override { Checked[id] = checked; }
    AddressNumbers GetAddress(int id) override { return Addresses[id]; }
    void SetAddress(int id, const AddressNumbers& numbers) override {
        Addresses[id] = numbers;
        Log.push_back("address:" + std::to_string(id));
    }
    void ClearAddress(int id) override {
        Addresses[id] = {};
        Log.push_back("clear:" + std::to_string(id));
    }
    void SetVisible(int id, bool visible) override { Visible[id] = visible; }
    void SetFocus(int id) override {
        Focus = id;
        Log.push_back("focus:" + std::to_string(id));
    }
    void InsertComboItem(int, int index, const std::string& text) override {
        // The index must lie between 0 and the present count, as nothing checks it; all combo ids
        // share this one list.
        ComboItems.insert(ComboItems.begin() + index, text);
    }
    int GetComboSelection(int) override { return ComboSelection; }
    void SetComboSelection(int, int index) override {
        ComboSelection = index;
        Log.push_back("combo:" + std::to_string(index));
    }
    void SetListColumns(int id, const std::vector<ListColumn>& columns) override {
        Columns[id] = columns;
    }
    // Only the cells go: Looks, Selected and SelectedRow keep their entries, so a look set earlier
    // is still found under the same row number.
    void DeleteAllRows(int id) override { Rows[id].clear(); }
    void InsertRow(int id, int index, const std::string& firstColumnText) override {
        auto& rows = Rows[id];
        rows.insert(rows.begin() + index, std::vector<std::string>{firstColumnText});
    }
    void SetCellText(int id, int row, int column, const std::string& text) override {
        // at() throws for a row not yet inserted, so InsertRow has to come first.
        auto& cells = Rows[id].at(static_cast<std::size_t>(row));
        if (cells.size() <= static_cast<std::size_t>(column)) {
            // A new row has one cell; writing column 3 grows it to four, leaving columns 1 and 2
            // empty.
            cells.resize(static_cast<std::size_t>(column) + 1);
        }
        cells[static_cast<std::size_t>(column)] = text;
    }
    void SetCellLook(int id, int row, int column, const CellLook& look) override {
        Looks[{id, row, column}] = look;
    }
    std::string GetCellText(int id, int row, int column) override {
        const auto& rows = Rows[id];
        // A missing row reads as empty text, as a missing column does below; RowKeyAt relies on
        // it.
        if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) {
            return {};
        }
        const auto& cells = rows[static_cast<std::size_t>(row)];
        return static_cast<std::size_t>(column) < cells.size()
                   ? cells[static_cast<std::size_t>(column)]
                   : "";
    }
    int RowKeyAt(int id, int row) override {
        const std::string number = GetCellText(id, row, 0);
        // The key is the number in the first column: "12" gives 12, an empty cell or missing row
        // gives -1, and text without a leading number gives 0.
        return number.empty() ? -1 : std::atoi(number.c_str());
    }
    int RowCount(int id) override { return static_cast<int>(Rows[id].size()); }
    std::vector<int> SelectedRows(int id) override { return Selected[id]; }
    void FitColumns(int id) override { Log.push_back("fit:" + std::to_string(id)); }
    void SetClipboardText(const std::string& text) override { Clipboard = text; }
    std::string AskSavePath(const std::string& suggestedName) override {
        Log.push_back("save:" + suggestedName);
        return SavePathAnswer;
    }
    void SetProgressRange(int, int minimum, int maximum) override {
        Bar.Minimum = minimum;
        Bar.Maximum = maximum;
        Bar.Position = minimum;
    }
    void SetProgressStep(int, int step) override { Bar.Step = step; }
    // Not held to Maximum: from the default bar eleven steps reach 110, so a test can see an
    // overrun.
    void StepProgress(int) override { Bar.Position += Bar.Step; }
    void SetProgressPos(int, int position) override { Bar.Position = position; }
    void ShowMessage(const std::string& text, MessageKind kind) override {
        Messages.emplace_back(text, kind);
        Log.push_back("message:" + text);
        // The message is recorded before the hook runs, so the hook finds it already there. The
        // hook stays set, and a message shown from inside it calls it again.
        if (WhileMessageOpen) {
            WhileMessageOpen();
        }
    }
    bool AskYesNo(const std::string& text) override {
        Questions.push_back(text);
        Log.push_back("question:" + text);
        return AnswerYes;
    }
    void ShowBenchPage(BenchPage page) override {
        Log.push_back(page == BenchPage::Board ? "page:board" : "page:ledger");
    }
    // SelectedRows answers from Selected, not from this, so a test sets Selected itself.
    void SelectRow(int id, int row) override { SelectedRow[id] = row; }
    void SetBusy(bool busy) override { BusyChanges.push_back(busy); }
    void CloseWindow() override { Log.push_back("close"); }

    void RunOnUiThread(std::function<void()> task) override {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        posted_.notify_all();
    }

    // Runs what is queued now; returns how many tasks ran.
    int Pump() {
        std::deque<std::function<void()>> tasks;
        {
            const std::lock_guard lock(mutex_);
            // Taken out under the lock but run without it, so a task can post another without
            // deadlock. A task posted while these run waits for the next Pump and is not in this
            // count.
            tasks.swap(queue_);
        }
        for (auto& task : tasks) {
            task();
        }
        return static_cast<int>(tasks.size());
    }

    // Runs posted tasks until done() holds or the time is up; the result of done().
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        // Fixed once, so running tasks doesn't extend the time. It is looked at only when the
        // queue is empty, so a long task can overrun it.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (Pump() == 0) {
                std::unique_lock lock(mutex_);
                // The predicate catches a task posted between the empty Pump and this lock. A
                // done() that turns true with no task posted goes unnoticed until the next post or
                // the deadline, hence the last check below.
                if (!posted_.wait_until(lock, deadline, [this] { return !queue_.empty(); })) {
                    return done();
                }
            }
        }
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
    std::map<int, bool> filled_;
};

}  // namespace quenlor::ui::testing
