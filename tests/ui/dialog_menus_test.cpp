// The lists' context menus as the controller hands them to both views: the entries in order,
// what is enabled for the rows and the selection, and what a chosen entry does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pool_dialog.h"

namespace quenlor::ui {
namespace {

using testing::BatchDialog;
using testing::NoReadBack;
using testing::Serial;
using testing::Strings;

// A menu as the operator sees it: "-" a line between groups, "[text]" a greyed entry.
Strings Drawn(const std::vector<MenuEntry>& menu) {
    Strings lines;
    for (const MenuEntry& entry : menu) {
        // The separator is tested first, so a line between groups is drawn as "-" whatever its
        // Enabled says.
        lines.push_back(entry.Command == kMenuSeparator ? "-"
                        : entry.Enabled                 ? entry.Text
                                                        : "[" + entry.Text + "]");
    }
    return lines;
}

// Two boxes listed and a serial list whose second serial the pool holds for a third box: every
// entry has something to work on once its rows are selected.
struct MenuDialog : BatchDialog {
    MenuDialog() : BatchDialog(3, true, NoReadBack()) {
        // This box is neither of the two listed below, so the second serial is held for a box
        // outside the scan. The claim has to come before MarkSent, which moves on a serial this
        // box already holds.
        const ledger::BoxRef box{"127.0.165.9", 5555, "EC6108V9"};
        store->ClaimSerial(Serial(2), box);
        store->MarkSent(Serial(2), box);
        AddRow("127.0.165.1", "EC6108V9");
        AddRow("127.0.165.2", "HG680V");
        // Read as the operator reads a list: the controller keeps the rows it lists.
        services.SerialFiles->Files["/lists/start.txt"] = {{Serial(1), Serial(2)}, ""};
        dialog->OnSerialListChosen("/lists/start.txt");
        // The path now names a file with three serials while the two from start.txt are still
        // listed. Nothing is loaded here, so a later reload shows itself by the row count going
        // from 2 to 3.
        view.Texts[kIdImportPath] = "/lists/a.txt";
        services.SerialFiles->Files["/lists/a.txt"] = {{Serial(1), Serial(2), Serial(3)}, ""};
        // Refusing by default lets a case check that a question was asked without the action
        // behind it running.
        view.AnswerYes = false;
    }
    ~MenuDialog() {
        // A case may leave its batch held at "adb connect", where it would not finish by itself.
        // It is let go first and then pumped to its end, while the view, the services and the
        // dialog, which belong to the base class, still exist.
        runner->Release();
        view.PumpUntil([&] { return !dialog->BatchRunning(); });
    }
};

TEST(ListMenus, OfferTheirEntriesEnabledForTheRowsAndTheSelection) {
    // Shared by two cases: a running batch must leave the menu the same as a plain selected row
    // does.
    const Strings kResultsAll = {"复制\tCtrl+C", "导出...",  "读取", "-",
                                 "看板",         "烧写记录", "-",    "批量烧写"};
    struct Case {
        const char* name;
        int list;
        std::function<void(MenuDialog&)> setup;
        Strings menu;
    };
    const Case cases[] = {
        {"no rows: only the bench's pages",
         kIdResultList,
         [](MenuDialog& s) { testing::ListResultRows(s.view, s.services, *s.dialog, {}); },
         {"[复制\tCtrl+C]", "[导出...]", "[读取]", "-", "看板", "烧写记录", "-", "[批量烧写]"}},
        {"rows, none selected: the whole scan's entries",
         kIdResultList,
         [](MenuDialog&) {},
         {"[复制\tCtrl+C]", "导出...", "[读取]", "-", "看板", "烧写记录", "-", "批量烧写"}},
        {"a row selected", kIdResultList,
         [](MenuDialog& s) { s.view.Selected[kIdResultList] = {1}; }, kResultsAll},
        // The batch's entry stays: chosen, it says a batch runs (see below).
        {"a batch running", kIdResultList,
         [](MenuDialog& s) {
             // The answer and the hold must both be set before OnBatchBurn: the constructor's No
             // would stop the batch at its question, and without the hold it could be over before
             // the menu is read.
             s.view.AnswerYes = true;
             s.runner->Hold("adb connect");
             s.dialog->OnBatchBurn();
             ASSERT_TRUE(s.dialog->BatchRunning());
             s.view.Selected[kIdResultList] = {0};
         },
         kResultsAll},
        {"serial list without a path or a selection",
         kIdSerialList,
         [](MenuDialog& s) { s.view.Texts[kIdImportPath].clear(); },
         {"[复制\tCtrl+C]", "[重新载入列表]", "-", "[释放]", "[作废]"}},
        {"an unused serial selected",
         kIdSerialList,
         [](MenuDialog& s) { s.view.Selected[kIdSerialList] = {0}; },
         {"复制\tCtrl+C", "重新载入列表", "-", "[释放]", "[作废]"}},
        {"the held serial selected",
         kIdSerialList,
         [](MenuDialog& s) { s.view.Selected[kIdSerialList] = {1}; },
         {"复制\tCtrl+C", "重新载入列表", "-", "释放", "作废"}},
        {"the held serial among two selected",
         kIdSerialList,
         [](MenuDialog& s) {
             // One of the two is held, but releasing and retiring work on a single serial, so both
             // entries are greyed for the pair.
             s.view.Selected[kIdSerialList] = {0, 1};
         },
         {"复制\tCtrl+C", "重新载入列表", "-", "[释放]", "[作废]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case keeps selections and held batches from reaching the next one;
        // its destructor ends a batch the setup started.
        MenuDialog s;
        c.setup(s);
        EXPECT_EQ(Drawn(s.dialog->ListMenu(c.list)), c.menu);
    }

    // Without a ledger no serial is held, and the serial list has nothing to settle.
    testing::StartedDialog plain;
    // The path is set so that reloading is enabled. The entries for held serials and the line
    // above them are then left out altogether, not greyed.
    plain.view.Texts[kIdImportPath] = "/lists/a.txt";
    EXPECT_EQ(Drawn(plain.dialog->ListMenu(kIdSerialList)),
              (Strings{"[复制\tCtrl+C]", "重新载入列表"}));
}

TEST(ListMenus, AChosenEntryDoesWhatItSaysAndAGreyedOneNothing) {
    struct Case {
        const char* name;
        int list;
        int command;
        std::vector<int> selected;  // in the chosen list
        // Returns whether the entry had its effect, or for a greyed or foreign entry that there
        // was none. It takes the dialog by mutable reference because a check may have to pump the
        // view first.
        std::function<bool(MenuDialog&)> done;
    };
    const Case cases[] = {
        {"copy",
         kIdResultList,
         kMenuCopy,
         {1},
         [](MenuDialog& s) { return s.view.Clipboard.rfind("2\t127.0.165.2\t", 0) == 0; }},
        {"export",
         kIdResultList,
         kMenuExportCsv,
         {},
         [](MenuDialog& s) { return s.view.Log == Strings{"save:扫描结果.xlsx"}; }},
        {"read",
         kIdResultList,
         kMenuRead,
         {0},
         [](MenuDialog& s) {
             // The read goes on after the menu call returns, so the view is pumped until it has
             // ended and the recorded reads are complete.
             s.view.PumpUntil([&] { return !s.dialog->ReadRunning(); });
             return s.services.Reader->Reads().size() == 1 &&
                    s.services.Reader->Reads()[0].first == "127.0.165.1";
         }},
        {"board",
         kIdResultList,
         kMenuBoard,
         {},
         [](MenuDialog& s) { return s.view.Log == Strings{"page:board"}; }},
        {"ledger",
         kIdResultList,
         kMenuLedger,
         {},
         [](MenuDialog& s) { return s.view.Log == Strings{"page:ledger"}; }},
        {"batch: asks first",
         kIdResultList,
         kMenuBatchBurn,
         {},
         [](MenuDialog& s) {
             // The 2 is the number of listed rows: with nothing selected the batch takes the whole
             // scan. Matching the beginning leaves the rest of the question's wording free.
             return s.view.Questions.size() == 1 &&
                    s.view.Questions[0].rfind("批量烧写 2 台机顶盒", 0) == 0;
         }},
        {"reload",
         kIdSerialList,
         kMenuReload,
         {},
         [](MenuDialog& s) { return s.view.Rows[kIdSerialList].size() == 3; }},
        {"release: asks first",
         kIdSerialList,
         kMenuReleaseHeld,
         {1},
         [](MenuDialog& s) {
             return s.view.Questions.size() == 1 &&
                    s.view.Questions[0].rfind("释放串号 " + Serial(2), 0) == 0;
         }},
        {"greyed: read without a selection",
         kIdResultList,
         kMenuRead,
         {},
         [](MenuDialog& s) { return s.services.Reader->Reads().empty() && s.view.Log.empty(); }},
        {"greyed: retire of an unused serial",
         kIdSerialList,
         kMenuRetireHeld,
         {0},
         [](MenuDialog& s) { return s.view.Questions.empty() && s.book->Settled.empty(); }},
        {"not in this list: export from the serial list",
         kIdSerialList,
         kMenuExportCsv,
         {},
         [](MenuDialog& s) { return s.view.Log.empty(); }},
        {"not in this list: board from the serial list",
         kIdSerialList,
         kMenuBoard,
         {},
         [](MenuDialog& s) { return s.view.Log.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuDialog s;
        s.view.Selected[c.list] = c.selected;
        // Building the dialog imports a list and logs view calls. Several checks compare the log
        // with exactly one entry, so it has to be empty just before the command.
        s.view.Log.clear();
        // The command goes straight to the controller, without a menu to hold it back. Greyed
        // entries and those of the other list must therefore be refused there, not only drawn
        // differently.
        s.dialog->OnListMenuEntry(c.list, c.command);
        EXPECT_TRUE(c.done(s));
        // This holds for the batch entry too, since its question is answered No.
        EXPECT_FALSE(s.dialog->BatchRunning());
    }

    // During a batch its entry is still there and says why it does not start another.
    MenuDialog s;
    s.view.AnswerYes = true;
    s.runner->Hold("adb connect");
    s.dialog->OnListMenuEntry(kIdResultList, kMenuBatchBurn);
    ASSERT_TRUE(s.dialog->BatchRunning());
    // The first batch is still held at its connect, so this second call meets it running and must
    // answer with the message.
    s.dialog->OnListMenuEntry(kIdResultList, kMenuBatchBurn);
    ASSERT_FALSE(s.view.Messages.empty());
    EXPECT_EQ(s.view.Messages.back().first, kMsgBatchRunning);
}

}  // namespace
}  // namespace quenlor::ui
