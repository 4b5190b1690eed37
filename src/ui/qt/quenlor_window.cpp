/*
 * Puts the controller's calls onto Qt widgets and sends the operator's actions back to it. The
 * controller names a control by its id, and the maps filled while the window is built turn that id
 * into a widget; signals and the event filter carry clicks, edits and keys the other way. The
 * order of construction matters: controls, controller, first values, connections, then the pages,
 * which need the controller. Program changes that must not return as operator input are made with
 * signals blocked. Teardown cuts the connections before the controller goes.
 */
#include "ui/qt/quenlor_window.h"

#include <QGuiApplication>
#include <QScreen>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableWidget>

#include "ui/dialog_handlers.h"
#include "ui/dialog_template.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/bench_pages.h"
#include "ui/qt/file_boxes.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/qt/message_box.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/scan_guard.h"
#include "ui/qt/serial_edit.h"
#include "ui/window_texts.h"

namespace quenlor::ui::qt {
// The controller gets this window as its view, so the widgets it fills in OnInitDialog must exist
// before it is made.
QuenlorWindow::QuenlorWindow(DialogServices services, QWidget* parent) : QDialog(parent) {
    title_ = QString::fromUtf8(kWindowTitle);
    setWindowTitle(title_);
    setWindowIcon(MakeAppIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    QFont font = this->font();
    // Qt takes the first family that is installed; the previous default comes last as a fallback.
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Microsoft YaHei"), font.family()});
    font.setPointSize(9);
    setFont(font);
    const QFontMetrics metrics(font);
    // The dialog unit base as Windows measures it: the mean width of the Latin letters.
    unitX_ = (metrics.horizontalAdvance(
                  QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) +
              26) /
             52;
    unitY_ = metrics.height();
    BuildControls();
    // The template's arrangement is the smallest size; the lists take what is added.
    templateSize_ = DialogUnits(0, 0, kTemplateWidth, kTemplateHeight).size();
    // The status line and the tab bar are not part of the template's height, so they are added to
    // it.
    const QSize smallest = templateSize_ + QSize(0, statusHeight_ + tabHeight_);
    setMinimumSize(smallest);
    // Opened larger than the smallest size: the lists' last columns (the serials' 状态) and
    // the board's tiles have room; the operator may still shrink it to the template.
    QSize opened(smallest.width() * 5 / 4, smallest.height() * 6 / 5);
    // The order of the two limits matters: the screen cuts the size first, then the smallest size
    // wins. A smallest size of 800 x 500 opens at 1000 x 600; on a screen 900 wide it opens at 900
    // x 600, and on one 700 wide it stays at 800.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        opened = opened.boundedTo(screen->availableSize()).expandedTo(smallest);
    }
    resize(opened);
    // Called directly, as a window not yet shown gets its resize event only when it is shown.
    PlaceForSize(opened);

    controller_ = MakeDialogController(*this, std::move(services));
    serial_->AskBeforeTyping(controller_.get());
    controller_->OnInitDialog();
    // Comes after OnInitDialog, so that filling in the first values does not reach the controller
    // as edits by the operator.
    ConnectControls();
    BuildPages();
    // A second time, since the two pages did not exist at the first call.
    PlaceForSize(size());
    // The form's first stop has the focus at the start, not the tab bar above it.
    for (QWidget* next = pages_->nextInFocusChain(); next != pages_;
         next = next->nextInFocusChain()) {
        if (body_->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) != 0 &&
            next->isVisibleTo(this) && next->isEnabled()) {
            next->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

// Needs the controller, which both pages keep a reference to. The pages start hidden, leaving the
// form as the first view.
void QuenlorWindow::BuildPages() {
    boardPage_ = new BoardPage(*controller_, this);
    ledgerPage_ = new LedgerPage(*controller_, this);
    boardPage_->hide();
    ledgerPage_->hide();
    boardView_ = std::make_unique<QtBoardView>(*boardPage_, *ledgerPage_);
    // The controller is handed a plain pointer while the window keeps ownership, so the destructor
    // detaches it before either goes.
    controller_->AttachBoard(boardView_.get());
    connect(pages_, &QTabBar::currentChanged, this, [this](int page) { ShowPage(page); });
}

// Safe to call from the tab bar and from code alike. ShowPage(1) from page 0 only moves the tab;
// currentChanged then calls ShowPage(1) again, the index now matches, and the pages are switched
// once.
void QuenlorWindow::ShowPage(int page) {
    if (pages_->currentIndex() != page) {
        pages_->setCurrentIndex(page);  // comes back here through currentChanged
        return;
    }
    body_->setVisible(page == 0);
    boardPage_->setVisible(page == 1);
    ledgerPage_->setVisible(page == 2);
    // The ledger is read each time its page is opened, so it does not show the records of an
    // earlier visit.
    if (page == 2) {
        ledgerPage_->Refresh();
    }
}

void QuenlorWindow::ShowBenchPage(BenchPage page) {
    ShowPage(page == BenchPage::Board ? 1 : 2);
}

QuenlorWindow::~QuenlorWindow() {
    // QDialog's own destructor hides the window, and the focus leaving a field would still
    // reach the controller through the connections and the event filter.
    for (QObject* child : findChildren<QObject*>()) {
        // Cuts the connections from each child to this window, which include the lambdas holding a
        // reference to the controller.
        child->disconnect(this);
    }
    if (controller_) {
        controller_->AttachBoard(nullptr);
    }
    // Destroyed here, while the widgets and the board view still exist. From now on the pointer is
    // null, which eventFilter tests.
    controller_.reset();
}

// The lambdas keep a reference to the controller, not a copy; it stays valid because the
// destructor disconnects them before it resets the controller.
void QuenlorWindow::ConnectControls() {
    auto& dlg = *controller_;
    for (int id : {kIdSingleIp, kIdMultiIp, kIdSwitchMode}) {
        connect(buttons_[id], &QAbstractButton::clicked, this, [&dlg] { dlg.OnModeChanged(); });
    }
    connect(buttons_[kIdRebootCheck], &QAbstractButton::clicked, this,
            [&dlg] { dlg.OnRebootClicked(); });
    connect(buttons_[kIdStbOnlyCheck], &QAbstractButton::clicked, this,
            [&dlg] { dlg.OnStbOnlyClicked(); });
    connect(buttons_[kIdScanButton], &QAbstractButton::clicked, this, [&dlg] { dlg.OnScan(); });
    connect(batch_, &QAbstractButton::clicked, this, [&dlg] { dlg.OnBatchBurn(); });
    connect(buttons_[kIdWriteButton], &QAbstractButton::clicked, this,
            [&dlg] { dlg.OnWriteSerial(); });
    connect(buttons_[kIdResetButton], &QAbstractButton::clicked, this, [&dlg] { dlg.OnReset(); });
    connect(read_, &QAbstractButton::clicked, this, [&dlg] { dlg.OnReadTargetBox(); });
    // The list loads once a path is confirmed: Enter (see eventFilter) or leaving the field.
    connect(importPath_, &QLineEdit::editingFinished, this,
            [&dlg] { dlg.OnImportPathConfirmed(); });
    importPath_->installEventFilter(this);
    connect(serial_, &QLineEdit::textChanged, this, [&dlg] { dlg.OnFormChanged(); });
    connect(models_, &QComboBox::currentIndexChanged, this, [&dlg] { dlg.OnFormChanged(); });
    // The address field is four separate edits, so each one has to report its own changes.
    for (int part = 0; part < 4; ++part) {
        connect(addresses_[kIdBoxAddress]->Part(part), &QLineEdit::textChanged, this,
                [&dlg] { dlg.OnFormChanged(); });
    }
}

// Horizontal units are quarters of unitX_, vertical ones eighths of unitY_. With a base of 8 x 16,
// (10, 20, 100, 14) becomes (20, 40, 200, 28). It multiplies before dividing, to lose less than a
// pixel.
QRect QuenlorWindow::DialogUnits(int x, int y, int width, int height) const {
    return {x * unitX_ / 4, y * unitY_ / 8, width * unitX_ / 4, height * unitY_ / 8};
}

void QuenlorWindow::BrowseForList() {
    // Starts from the path already in the field, or from the current folder when the field is
    // blank, and leaves out the files the controller names.
    const QString chosen = ChooseFileToOpen(this, QString(), importPath_->text(),
                                            QStringLiteral("文本文件 (*.txt);;所有文件 (*.*)"),
                                            controller_->FilesNotToList());
    // Empty means the operator cancelled; the present list then stays as it is.
    if (!chosen.isEmpty()) {
        controller_->OnSerialListChosen(S(chosen));
    }
}

// Null for an id that is not one of these line edits; GetText and SetText then go on to the labels
// and buttons.
QLineEdit* QuenlorWindow::LineEdit(int id) const {
    switch (id) {
        case kIdTimeOut:
            return timeOut_;
        case kIdSerialField:
            return serial_;
        case kIdImportPath:
            return importPath_;
        default:
            return nullptr;
    }
}

// An id found nowhere reads as an empty text and not as an error.
std::string QuenlorWindow::GetText(int id) {
    if (const QLineEdit* edit = LineEdit(id)) {
        return S(edit->text());
    }
    if (id == kIdClosingNotice) {
        return S(closingNotice_->text());
    }
    if (const auto it = texts_.find(id); it != texts_.end()) {
        return S(it->second->text());
    }
    if (const auto it = buttons_.find(id); it != buttons_.end()) {
        return S(it->second->text());
    }
    return {};
}

void QuenlorWindow::SetText(int id, const std::string& text) {
    // The serial and the path are tested before the general LineEdit branch, which would match
    // them too and set them with plain setText.
    if (id == kIdSerialField) {
        serial_->SetProgramText(Q(text));
    } else if (id == kIdImportPath) {
        const QSignalBlocker quiet(importPath_);  // the controller loads the list itself
        importPath_->setText(Q(text));
    } else if (id == kIdClosingNotice) {
        closingNotice_->setText(Q(text));
        // An empty text is how the notice is taken away; raising it keeps it above the widgets it
        // overlaps.
        closingNotice_->setVisible(!text.empty());
        closingNotice_->raise();
    } else if (QLineEdit* edit = LineEdit(id)) {
        edit->setText(Q(text));
    } else if (const auto it = texts_.find(id); it != texts_.end()) {
        it->second->setText(Q(text));
    } else if (const auto button = buttons_.find(id); button != buttons_.end()) {
        button->second->setText(Q(text));
    }
}

// Uses find and not the index operator, which would add a null button for an unknown id.
bool QuenlorWindow::IsChecked(int id) {
    const auto it = buttons_.find(id);
    return it != buttons_.end() && it->second->isChecked();
}

void QuenlorWindow::SetChecked(int id, bool checked) {
    const auto it = buttons_.find(id);
    if (it == buttons_.end()) {
        return;
    }
    // A radio button of a group can only be cleared with its group's exclusivity off.
    QAbstractButton* button = it->second;
    // The former setting is put back at the end, so check boxes stay independent and radio buttons
    // exclude one another again at the operator's next click.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
}

// The address calls use at(), which throws std::out_of_range for an id without an address field;
// the text calls let an unknown id pass.
AddressNumbers QuenlorWindow::GetAddress(int id) {
    return addresses_.at(id)->Numbers();
}

void QuenlorWindow::SetAddress(int id, const AddressNumbers& numbers) {
    addresses_.at(id)->SetNumbers(numbers);
}

void QuenlorWindow::ClearAddress(int id) {
    addresses_.at(id)->Clear();
}

void QuenlorWindow::SetVisible(int id, bool visible) {
    controls_.at(id)->setVisible(visible);
}

void QuenlorWindow::SetFocus(int id) {
    QWidget* target = controls_.at(id);
    // For an address the focus goes to its first number, the part that takes the typing.
    if (const auto it = addresses_.find(id); it != addresses_.end()) {
        target = it->second->Part(0);
    }
    target->setFocus(Qt::OtherFocusReason);
}

void QuenlorWindow::InsertComboItem(int, int index, const std::string& text) {
    models_->insertItem(index, Q(text));
}

// The id is ignored in the combo calls, which all work on the model list. The result is -1 when
// nothing is selected.
int QuenlorWindow::GetComboSelection(int) {
    return models_->currentIndex();
}

void QuenlorWindow::SetComboSelection(int, int index) {
    const QSignalBlocker quiet(models_);
    // An index outside the list clears the selection. With signals blocked, OnFormChanged does not
    // run for a choice made by the program.
    models_->setCurrentIndex(index >= 0 && index < models_->count() ? index : -1);
}

void QuenlorWindow::SetProgressRange(int, int minimum, int maximum) {
    // Qt draws an empty range as a running "busy" bar; the common control draws it empty.
    progress_->setRange(minimum, std::max(minimum + 1, maximum));
    // Starts the bar from its minimum again; a range of 0 to 0 has become 0 to 1 and shows as
    // empty.
    progress_->setValue(minimum);
}

void QuenlorWindow::SetProgressStep(int, int step) {
    progressStep_ = step;
}

void QuenlorWindow::StepProgress(int) {
    // Past the end the bar starts again from its minimum, as the common control does.
    int next = progress_->value() + progressStep_;
    // In a range of 0 to 100, a step of 10 from 95 gives 105, which wraps to 5. Without this,
    // QProgressBar would ignore the value beyond its maximum and the bar would stand still.
    if (next > progress_->maximum()) {
        next = progress_->minimum() + (next - progress_->maximum());
    }
    progress_->setValue(next);
}

void QuenlorWindow::SetProgressPos(int, int position) {
    progress_->setValue(position);
}

void QuenlorWindow::ShowMessage(const std::string& text, MessageKind kind) {
    // A handler that is set takes the message in place of the box, so nothing blocks.
    if (messageHandler_) {
        messageHandler_(text, kind);
        return;
    }
    const auto box = MakeMessageBox(this, title_, Q(text), kind);
    // Declared after the box, so it covers the whole of exec and is destroyed before the box is.
    const ScanGuard guard(box.get(), serial_);
    box->exec();
}

bool QuenlorWindow::AskYesNo(const std::string& text) {
    if (questionHandler_) {
        return questionHandler_(text);
    }
    QMessageBox box(QMessageBox::Question, title_, Q(text), QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);  // Enter alone must not burn a serial twice
    const ScanGuard guard(&box, serial_);
    // Anything but Yes counts as a refusal, including Escape, which Qt maps to the No button here.
    return box.exec() == QMessageBox::Yes;
}

void QuenlorWindow::SelectRow(int id, int row) {
    QTableWidget* table = Table(id);
    table->clearSelection();
    table->selectRow(row);
    // Scrolling needs an item in the first column; a row without one is selected but not brought
    // into view.
    if (QTableWidgetItem* item = table->item(row, 0)) {
        table->scrollToItem(item);
    }
}

void QuenlorWindow::SetBusy(bool busy) {
    if (busy) {
        // Remembered before the locking, because disabling the focused widget moves the focus
        // elsewhere.
        focusBeforeBusy_ = focusWidget();
        // The serial field stays open: a label scanned meanwhile is the next box's serial.
        for (QWidget* control : body_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Controls that were already disabled are not recorded, so the end of the batch does
            // not enable them by mistake. Direct children are enough, as disabling a widget
            // disables what is inside it.
            if (control != serial_ && control->isEnabled()) {
                control->setEnabled(false);
                lockedWhileBusy_.emplace_back(control);
            }
        }
        serial_->setFocus(Qt::OtherFocusReason);
        setCursor(Qt::BusyCursor);
        setWindowTitle(title_ + QStringLiteral(" - 正在烧写..."));
    } else {
        for (const QPointer<QWidget>& control : lockedWhileBusy_) {
            // A QPointer turns null when its widget is deleted, so a control gone in the meantime
            // is skipped.
            if (control != nullptr) {
                control->setEnabled(true);
            }
        }
        lockedWhileBusy_.clear();
        unsetCursor();
        setWindowTitle(title_);
        if (focusBeforeBusy_ != nullptr) {
            focusBeforeBusy_->setFocus(Qt::OtherFocusReason);
        }
    }
}

// Queued even when called from the UI thread: the task runs at a later pass of the event loop,
// never inside this call. Tasks still waiting when the window is destroyed are dropped.
void QuenlorWindow::RunOnUiThread(std::function<void()> task) {
    QMetaObject::invokeMethod(
        this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

// Goes through closeEvent, so the controller is asked here as well.
void QuenlorWindow::CloseWindow() {
    close();
}

// Escape arrives here without a close event, so the question has to be asked in this place too.
void QuenlorWindow::reject() {
    // A batch under way first finishes its running boxes; the controller closes the window
    // then.
    if (controller_->RequestClose()) {
        QDialog::reject();
    }
}

void QuenlorWindow::closeEvent(QCloseEvent* event) {
    if (!controller_->RequestClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // QDialog's handler calls reject() on a visible dialog, so RequestClose is asked a second time
    // on the way. Its answer must hold for both calls.
    QDialog::closeEvent(event);
}

bool QuenlorWindow::eventFilter(QObject* watched, QEvent* event) {
    // Events can arrive while the controls are being built, before there is a controller, and
    // again after it is gone.
    if (!controller_) {
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the row under the cursor counts; the column does not matter.
        if (watched == results_->viewport()) {
            // A table gets its mouse events on the viewport, so the height is already in the
            // coordinates rowAt expects. Below the last row it gives -1, which is passed on as it
            // is.
            controller_->OnResultPicked(results_->rowAt(mouse->position().toPoint().y()));
        } else if (watched == serials_->viewport()) {
            controller_->OnSerialPicked(serials_->rowAt(mouse->position().toPoint().y()));
        }
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == results_ || watched == serials_) {
            auto* table = static_cast<QTableWidget*>(watched);
            if (key->matches(QKeySequence::Copy)) {
                // Ends the event here, or the table's own copy would run as well.
                controller_->OnCopyRows(table == results_ ? kIdResultList : kIdSerialList);
                return true;
            }
            // Keys on the number pad carry their own modifier and count as plain keys.
            // Combinations with Ctrl, Shift or Alt stay with the table, as does a key that
            // OnListKey does not take.
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
                if (OnListKey(table, key->key())) {
                    return true;
                }
            }
        } else if (watched == importPath_ &&
                   (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Enter confirms the path; it does not reach the default button (the write).
            controller_->OnImportPathConfirmed();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace quenlor::ui::qt
