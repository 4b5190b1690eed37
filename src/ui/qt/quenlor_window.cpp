#include "ui/qt/quenlor_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QToolButton>

#include "ui/qt/app_icon.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/qt/serial_edit.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::qt {
namespace {

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string S(const QString& text) {
    return text.toUtf8().toStdString();
}

QString ControlName(int id) {
    return QStringLiteral("ctl%1").arg(id);
}

}  // namespace

QuenlorWindow::QuenlorWindow(DialogServices services, QWidget* parent) : QDialog(parent) {
    title_ = QStringLiteral("Quenlor 机顶盒串号烧写");
    setWindowTitle(title_);
    setWindowIcon(MakeAppIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont font = this->font();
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
    setFixedSize(DialogUnits(0, 0, 402, 364).size());

    controller_ = std::make_unique<CQuenlorDlg>(*this, std::move(services));
    controller_->OnInitDialog();

    auto& dlg = *controller_;
    for (int id : {kIdSingleIp, kIdMultiIp, kIdSwitchMode}) {
        connect(buttons_[id], &QAbstractButton::clicked, this, [&dlg] { dlg.OnModeChanged(); });
    }
    connect(buttons_[kIdRebootCheck], &QAbstractButton::clicked, this,
            [&dlg] { dlg.OnRebootClicked(); });
    connect(buttons_[kIdStbOnlyCheck], &QAbstractButton::clicked, this,
            [&dlg] { dlg.OnStbOnlyClicked(); });
    connect(buttons_[kIdScanButton], &QAbstractButton::clicked, this, [&dlg] { dlg.OnScan(); });
    connect(buttons_[kIdWriteButton], &QAbstractButton::clicked, this,
            [&dlg] { dlg.OnWriteSerial(); });
    connect(buttons_[kIdResetButton], &QAbstractButton::clicked, this, [&dlg] { dlg.OnReset(); });
    connect(importPath_, &QLineEdit::textChanged, this, [&dlg] { dlg.OnImportPathChanged(); });
}

QuenlorWindow::~QuenlorWindow() {
    controller_.reset();
}

QRect QuenlorWindow::DialogUnits(int x, int y, int width, int height) const {
    return {x * unitX_ / 4, y * unitY_ / 8, width * unitX_ / 4, height * unitY_ / 8};
}

void QuenlorWindow::BuildControls() {
    body_ = new QWidget(this);
    body_->setGeometry(DialogUnits(0, 0, 402, 364));
    auto place = [this](QWidget* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(DialogUnits(x, y, w, h));
        if (id != 0) {
            widget->setObjectName(ControlName(id));
            controls_[id] = widget;
        }
    };
    auto label = [&](const char* text, int x, int y, int w, int h) {
        auto* l = new QLabel(QString::fromUtf8(text), body_);
        l->setTextFormat(Qt::PlainText);
        // A static's text may run past its box, as on Windows.
        place(l, 0, x, y - 1, w + 12, h + 3);
    };
    // Group boxes first, so that the controls lie on top of them.
    place(new QGroupBox(QStringLiteral("扫描设备"), body_), 0, 6, 0, 389, 191);
    place(new QGroupBox(QStringLiteral("烧写串号"), body_), 0, 6, 192, 390, 168);

    auto radio = [&](int id, const char* text, int x, int y, int w, int h) {
        auto* r = new QRadioButton(QString::fromUtf8(text), body_);
        place(r, id, x, y, w + 6, h);
        buttons_[id] = r;
    };
    auto check = [&](int id, const char* text, int x, int y, int w, int h) {
        auto* c = new QCheckBox(QString::fromUtf8(text), body_);
        place(c, id, x, y, w + 6, h);
        buttons_[id] = c;
    };
    auto address = [&](int id, int x, int y, int w, int h) {
        auto* a = new IpAddressEdit(body_);
        place(a, id, x, y, w, h);
        addresses_[id] = a;
    };
    auto push = [&](int id, const char* text, int x, int y, int w, int h) {
        auto* b = new QPushButton(QString::fromUtf8(text), body_);
        place(b, id, x, y, w, h);
        buttons_[id] = b;
        return b;
    };
    auto table = [&](int id, int x, int y, int w, int h) {
        auto* t = new QTableWidget(body_);
        place(t, id, x, y, w, h);
        t->verticalHeader()->setVisible(false);
        t->verticalHeader()->setDefaultSectionSize(unitY_ + 4);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::ExtendedSelection);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSortingEnabled(false);
        t->setShowGrid(true);
        t->setWordWrap(false);
        t->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        t->horizontalHeader()->setHighlightSections(false);
        t->viewport()->installEventFilter(this);
        return t;
    };

    radio(kIdSingleIp, "单 IP", 70, 13, 31, 10);
    radio(kIdMultiIp, "多 IP", 102, 12, 31, 10);
    radio(kIdSwitchMode, "交换机", 132, 12, 37, 10);
    address(kIdStartAddress, 71, 29, 100, 15);
    address(kIdEndAddress, 71, 53, 100, 15);
    check(kIdPort5555, "5555", 71, 77, 32, 10);
    check(kIdPort5888, "5888", 107, 77, 32, 10);
    check(kIdPort30016, "30016", 143, 77, 36, 10);
    timeOut_ = new QLineEdit(body_);
    timeOut_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), timeOut_));
    place(timeOut_, kIdTimeOut, 71, 119, 30, 14);
    progress_ = new QProgressBar(body_);
    progress_->setTextVisible(false);
    progress_->setRange(0, 100);
    place(progress_, kIdScanProgress, 71, 143, 102, 14);
    results_ = table(kIdResultList, 186, 29, 204, 156);
    label("起  始 IP:", 18, 32, 30, 8);
    label("结  束 IP:", 18, 56, 30, 8);
    label("扫描端口:", 18, 77, 31, 8);
    label("扫描选项:", 18, 98, 31, 8);
    label("超      时:", 18, 122, 31, 8);
    label("扫描进度:", 18, 146, 31, 8);
    label("扫描结果", 275, 11, 28, 8);
    label("ms", 102, 122, 10, 8);
    models_ = new QComboBox(body_);
    models_->setMaxVisibleItems(12);
    place(models_, kIdModelCombo, 72, 222, 100, 14);
    serials_ = table(kIdSerialList, 186, 223, 204, 131);
    serial_ = new SerialEdit(body_);
    place(serial_, kIdSerialField, 37, 276, 137, 14);
    push(kIdWriteButton, "写入串号", 36, 324, 50, 14)->setDefault(true);
    push(kIdResetButton, "重    置", 108, 324, 50, 14);
    address(kIdBoxAddress, 72, 246, 100, 15);
    label("串号:", 18, 279, 17, 8);
    label("机顶盒IP:", 18, 247, 30, 8);
    label("机顶盒型号:", 18, 225, 38, 8);
    importPath_ = new QLineEdit(body_);
    place(importPath_, kIdImportPath, 222, 204, 168 - 14, 14);
    auto* browse = new QToolButton(body_);
    browse->setText(QStringLiteral("..."));
    browse->setObjectName(ControlName(kIdImportPath) + QStringLiteral("browse"));
    browse->setGeometry(DialogUnits(222 + 168 - 14, 204, 14, 14));
    connect(browse, &QToolButton::clicked, this, &QuenlorWindow::BrowseForList);
    label("导入列表:", 186, 207, 31, 8);
    push(kIdScanButton, "扫    描", 71, 167, 50, 14);
    check(kIdRebootCheck, "完成后重启机顶盒", 36, 300, 72, 10);
    check(kIdStbOnlyCheck, "只显示机顶盒", 71, 97, 57, 10);

    // The template's order is the tab order; 1030, the progress bar and the statics are no
    // tab stops.
    buttons_[kIdSwitchMode]->setFocusPolicy(Qt::ClickFocus);
    std::vector<QWidget*> chain;
    for (int id : {kIdSingleIp, kIdMultiIp, kIdStartAddress, kIdEndAddress, kIdPort5555,
                   kIdPort5888, kIdPort30016, kIdTimeOut, kIdResultList, kIdModelCombo,
                   kIdSerialList, kIdSerialField, kIdWriteButton, kIdResetButton, kIdBoxAddress,
                   kIdImportPath, kIdScanButton, kIdRebootCheck, kIdStbOnlyCheck}) {
        if (const auto it = addresses_.find(id); it != addresses_.end()) {
            for (int part = 0; part < 4; ++part) {
                chain.push_back(it->second->Part(part));
            }
        } else {
            chain.push_back(controls_[id]);
        }
        if (id == kIdImportPath) {
            chain.push_back(browse);
        }
    }
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        setTabOrder(chain[i], chain[i + 1]);
    }
}

void QuenlorWindow::BrowseForList() {
    const QString chosen = QFileDialog::getOpenFileName(
        this, QString(), importPath_->text(), QStringLiteral("Text Files(*.txt);;All Files (*.*)"));
    // Confirming the path already in the field changes nothing and reads nothing.
    if (!chosen.isEmpty() && chosen != importPath_->text()) {
        importPath_->setText(chosen);
    }
}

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

QTableWidget* QuenlorWindow::Table(int id) const {
    return id == kIdSerialList ? serials_ : results_;
}

std::string QuenlorWindow::GetText(int id) {
    const QLineEdit* edit = LineEdit(id);
    return edit != nullptr ? S(edit->text()) : std::string();
}

void QuenlorWindow::SetText(int id, const std::string& text) {
    if (id == kIdSerialField) {
        serial_->SetProgramText(Q(text));
    } else if (QLineEdit* edit = LineEdit(id)) {
        edit->setText(Q(text));
    }
}

void QuenlorWindow::SetTypingLimit(int id, int maxCharacters) {
    if (id == kIdSerialField) {
        serial_->SetTypingLimit(maxCharacters);
    }
}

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
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
}

AddressNumbers QuenlorWindow::GetAddress(int id) {
    return addresses_.at(id)->Numbers();
}

void QuenlorWindow::SetAddress(int id, const AddressNumbers& numbers) {
    addresses_.at(id)->SetNumbers(numbers);
}

void QuenlorWindow::SetVisible(int id, bool visible) {
    controls_.at(id)->setVisible(visible);
}

void QuenlorWindow::SetFocus(int id) {
    controls_.at(id)->setFocus(Qt::OtherFocusReason);
}

void QuenlorWindow::InsertComboItem(int, int index, const std::string& text) {
    models_->insertItem(index, Q(text));
}

int QuenlorWindow::GetComboSelection(int) {
    return models_->currentIndex();
}

void QuenlorWindow::SetComboSelection(int, int index) {
    models_->setCurrentIndex(index >= 0 && index < models_->count() ? index : -1);
}

void QuenlorWindow::SetListColumns(int id, const std::vector<ListColumn>& columns) {
    QTableWidget* table = Table(id);
    table->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const auto& column : columns) {
        titles << Q(column.Title);
    }
    table->setHorizontalHeaderLabels(titles);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        table->setColumnWidth(static_cast<int>(i), columns[i].WidthPx);
    }
}

void QuenlorWindow::DeleteAllRows(int id) {
    Table(id)->setRowCount(0);
}

void QuenlorWindow::InsertRow(int id, int index, const std::string& firstColumnText) {
    QTableWidget* table = Table(id);
    table->insertRow(index);
    SetCellText(id, index, 0, firstColumnText);
}

void QuenlorWindow::SetCellText(int id, int row, int column, const std::string& text) {
    QTableWidget* table = Table(id);
    auto* item = new QTableWidgetItem(Q(text));
    item->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, column, item);
}

std::string QuenlorWindow::GetCellText(int id, int row, int column) {
    const QTableWidgetItem* item = Table(id)->item(row, column);
    return item != nullptr ? S(item->text()) : std::string();
}

int QuenlorWindow::RowCount(int id) {
    return Table(id)->rowCount();
}

void QuenlorWindow::SetProgressRange(int, int minimum, int maximum) {
    progress_->setRange(minimum, std::max(minimum, maximum));
    progress_->setValue(minimum);
}

void QuenlorWindow::SetProgressStep(int, int step) {
    progressStep_ = step;
}

void QuenlorWindow::StepProgress(int) {
    // Past the end the bar starts again from its minimum, as the common control does.
    int next = progress_->value() + progressStep_;
    if (next > progress_->maximum()) {
        next = progress_->minimum() + (next - progress_->maximum());
    }
    progress_->setValue(next);
}

void QuenlorWindow::SetProgressPos(int, int position) {
    progress_->setValue(position);
}

void QuenlorWindow::ShowMessage(const std::string& text, MessageKind kind) {
    if (messageHandler_) {
        messageHandler_(text, kind);
        return;
    }
    QMessageBox box(kind == MessageKind::Stop ? QMessageBox::Critical : QMessageBox::Information,
                    title_, Q(text), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QuenlorWindow::AskYesNo(const std::string& text) {
    if (questionHandler_) {
        return questionHandler_(text);
    }
    QMessageBox box(QMessageBox::Question, title_, Q(text), QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);  // Enter alone must not burn a serial twice
    return box.exec() == QMessageBox::Yes;
}

void QuenlorWindow::SelectRow(int id, int row) {
    QTableWidget* table = Table(id);
    table->clearSelection();
    table->selectRow(row);
    if (QTableWidgetItem* item = table->item(row, 0)) {
        table->scrollToItem(item);
    }
}

void QuenlorWindow::SetBusy(bool busy) {
    if (busy) {
        focusBeforeBusy_ = focusWidget();
        body_->setEnabled(false);
        setCursor(Qt::BusyCursor);
        setWindowTitle(title_ + QStringLiteral(" - 正在烧写..."));
    } else {
        body_->setEnabled(true);
        unsetCursor();
        setWindowTitle(title_);
        if (focusBeforeBusy_ != nullptr) {
            focusBeforeBusy_->setFocus(Qt::OtherFocusReason);
        }
    }
}

void QuenlorWindow::RunOnUiThread(std::function<void()> task) {
    QMetaObject::invokeMethod(
        this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void QuenlorWindow::reject() {
    controller_->Shutdown();
    QDialog::reject();
}

void QuenlorWindow::closeEvent(QCloseEvent* event) {
    controller_->Shutdown();
    event->accept();
    QDialog::closeEvent(event);
}

bool QuenlorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the row under the cursor counts; the column does not matter.
        if (watched == results_->viewport()) {
            controller_->OnResultListDblClk(results_->rowAt(mouse->position().toPoint().y()));
        } else if (watched == serials_->viewport()) {
            controller_->OnSerialListDblClk(serials_->rowAt(mouse->position().toPoint().y()));
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace quenlor::ui::qt
