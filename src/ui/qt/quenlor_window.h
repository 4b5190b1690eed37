#pragma once
// The main window in Qt Widgets: dialog template 102 laid out in dialog units, every control
// named "ctl<id>", a status bar below it, and the passive view the dialog's logic drives.
// quenlor_window.cpp holds the controls' plain state, quenlor_window_layout.cpp builds and
// resizes them, quenlor_window_lists.cpp runs the two list views.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "ui/anchor_layout.h"
#include "ui/dialog_services.h"
#include "ui/dialog_view.h"

class QAbstractButton;
class QLineEdit;
class QProgressBar;
class QComboBox;
class QLabel;
class QMenu;
class QFrame;
class QPushButton;
class QToolButton;
class QTableWidget;
class QTabBar;

namespace quenlor::ui {
class DialogHandlers;
}

namespace quenlor::ui::qt {

class IpAddressEdit;
class SerialEdit;
class BoardPage;
class LedgerPage;
class QtBoardView;

class QuenlorWindow final : public QDialog, public DialogView {
    Q_OBJECT
  public:
    using MessageHandler = std::function<void(const std::string& text, MessageKind kind)>;
    using SavePathHandler = std::function<std::string(const std::string& suggestedName)>;

    explicit QuenlorWindow(DialogServices services, QWidget* parent = nullptr);
    ~QuenlorWindow() override;

    DialogHandlers& Controller() { return *controller_; }
    // The context menu of a list (kIdResultList or kIdSerialList), as a right click opens it.
    QMenu* BuildListMenu(QTableWidget* table);
    // The object name a menu command's action carries ("copy", "readBox", "entry101"...), for
    // tests to find it by.
    static QString ActionName(int command);
    // Replaces the modal message box, for tests and tools that must not block.
    void SetMessageHandler(MessageHandler handler) { messageHandler_ = std::move(handler); }
    // Replaces the save-file box, likewise.
    void SetSavePathHandler(SavePathHandler handler) { savePathHandler_ = std::move(handler); }
    // Replaces the modal yes/no box in the same way.
    void SetQuestionHandler(std::function<bool(const std::string&)> handler) {
        questionHandler_ = std::move(handler);
    }
    // The tabs above the form: 0 the classic form, 1 the board, 2 the ledger page.
    void ShowPage(int page);
    QtBoardView& Board() { return *boardView_; }
    // Converts dialog units of template 102 to pixels for this window's font.
    QRect DialogUnits(int x, int y, int width, int height) const;

    std::string GetText(int id) override;
    void SetText(int id, const std::string& text) override;
    bool IsChecked(int id) override;
    void SetChecked(int id, bool checked) override;
    AddressNumbers GetAddress(int id) override;
    void SetAddress(int id, const AddressNumbers& numbers) override;
    void ClearAddress(int id) override;
    void SetVisible(int id, bool visible) override;
    void SetFocus(int id) override;
    void InsertComboItem(int id, int index, const std::string& text) override;
    int GetComboSelection(int id) override;
    void SetComboSelection(int id, int index) override;
    void SetListColumns(int id, const std::vector<ListColumn>& columns) override;
    void DeleteAllRows(int id) override;
    void InsertRow(int id, int index, const std::string& firstColumnText) override;
    void SetCellText(int id, int row, int column, const std::string& text) override;
    void SetCellLook(int id, int row, int column, const CellLook& look) override;
    std::string GetCellText(int id, int row, int column) override;
    int RowKeyAt(int id, int row) override;
    int RowCount(int id) override;
    std::vector<int> SelectedRows(int id) override;
    void FitColumns(int id) override;
    void SetClipboardText(const std::string& text) override;
    std::string AskSavePath(const std::string& suggestedName) override;
    void SetProgressRange(int id, int minimum, int maximum) override;
    void SetProgressStep(int id, int step) override;
    void StepProgress(int id) override;
    void SetProgressPos(int id, int position) override;
    void ShowMessage(const std::string& text, MessageKind kind) override;
    bool AskYesNo(const std::string& text) override;
    void ShowBenchPage(BenchPage page) override;
    void SelectRow(int id, int row) override;
    void SetBusy(bool busy) override;
    void CloseWindow() override;
    void RunOnUiThread(std::function<void()> task) override;

  public slots:
    void reject() override;  // Esc ends the program, as the close box does

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void BuildStatusBar();
    void BuildPages();
    void SetTabOrder();
    void ConnectControls();
    void PlaceForSize(QSize size);
    void BrowseForList();
    QLineEdit* LineEdit(int id) const;
    QTableWidget* Table(int id) const;
    QTableWidget* MakeTable(int id);
    void ShowListMenu(QTableWidget* table, const QPoint& position);
    bool OnListKey(QTableWidget* table, int key);

    // How a control follows the window's growth beyond the template's size (anchor_layout.h).
    std::vector<std::pair<QWidget*, std::pair<QRect, Follow>>> layout_;
    QSize templateSize_;
    int statusHeight_ = 0;
    int tabHeight_ = 0;
    QTabBar* pages_ = nullptr;
    BoardPage* boardPage_ = nullptr;
    LedgerPage* ledgerPage_ = nullptr;
    std::unique_ptr<QtBoardView> boardView_;

    QWidget* body_ = nullptr;
    QFrame* statusBar_ = nullptr;
    QLabel* closingNotice_ = nullptr;  // across the form while the window waits to close
    QToolButton* browse_ = nullptr;
    QPushButton* batch_ = nullptr;  // "批量烧写", beside the result list
    QPushButton* read_ = nullptr;   // "读取", beside the write button
    std::map<int, QLabel*> texts_;  // the status bar's fields and the serial counter
    std::map<int, QWidget*> controls_;
    std::map<int, QAbstractButton*> buttons_;
    std::map<int, IpAddressEdit*> addresses_;
    SerialEdit* serial_ = nullptr;
    QLineEdit* timeOut_ = nullptr;
    QLineEdit* importPath_ = nullptr;
    QComboBox* models_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTableWidget* results_ = nullptr;
    QTableWidget* serials_ = nullptr;
    int progressStep_ = 10;
    int unitX_ = 6;   // average character width
    int unitY_ = 13;  // character height
    QString title_;
    QPointer<QWidget> focusBeforeBusy_;
    std::vector<QPointer<QWidget>> lockedWhileBusy_;
    MessageHandler messageHandler_;
    SavePathHandler savePathHandler_;
    std::function<bool(const std::string&)> questionHandler_;
    std::unique_ptr<DialogHandlers> controller_;  // last: ends before the widgets go
};

}  // namespace quenlor::ui::qt
