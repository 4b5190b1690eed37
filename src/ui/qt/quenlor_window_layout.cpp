// Building the window: template 102's controls in dialog units, the status bar under them,
// the tab order, and how the controls follow the window when it grows.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>

#include "ui/qt/bench_pages.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/qt/quenlor_window.h"
#include "ui/qt/serial_edit.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::qt {
namespace {

QString ControlName(int id) {
    return QStringLiteral("ctl%1").arg(id);
}

}  // namespace

void QuenlorWindow::BuildControls() {
    // The classic form first, the board and the ledger beside it: the form stays as it was,
    // under the tabs.
    pages_ = new QTabBar(this);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->addTab(QStringLiteral("烧写"));
    pages_->addTab(QStringLiteral("看板"));
    pages_->addTab(QStringLiteral("烧写记录"));
    pages_->setDrawBase(true);
    tabHeight_ = pages_->sizeHint().height();
    body_ = new QWidget(this);
    body_->setGeometry(DialogUnits(0, 0, 402, 364));
    auto place = [this](QWidget* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(DialogUnits(x, y, w, h));
        layout_.push_back(
            {widget, {widget->geometry(), y >= kLowerGroupTop ? Follow::Lower : Follow::Stay}});
        if (id != 0) {
            widget->setObjectName(ControlName(id));
            controls_[id] = widget;
        }
    };
    auto follow = [this](QWidget* widget, Follow how) {
        for (auto& entry : layout_) {
            if (entry.first == widget) {
                entry.second.second = how;
            }
        }
    };
    auto label = [&](const char* text, int x, int y, int w, int h) {
        auto* l = new QLabel(QString::fromUtf8(text), body_);
        l->setTextFormat(Qt::PlainText);
        // A static's text may run past its box, as on Windows.
        place(l, 0, x, y - 1, w + 12, h + 3);
        return l;
    };
    // Group boxes first, so that the controls lie on top of them.
    auto* upper = new QGroupBox(QStringLiteral("扫描设备"), body_);
    place(upper, 0, 6, 0, 389, 191);
    auto* lower = new QGroupBox(QStringLiteral("烧写串号"), body_);
    place(lower, 0, 6, 192, 390, 168);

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
    results_ = MakeTable(kIdResultList);
    place(results_, kIdResultList, 186, 29, 204, 156);
    follow(results_, Follow::GrowUpper);
    label("起  始 IP:", 18, 32, 30, 8);
    label("结  束 IP:", 18, 56, 30, 8);
    label("扫描端口:", 18, 77, 31, 8);
    label("扫描选项:", 18, 98, 31, 8);
    label("超      时:", 18, 122, 31, 8);
    label("扫描进度:", 18, 146, 31, 8);
    follow(label("扫描结果", 275, 11, 28, 8), Follow::Centre);
    label("ms", 102, 122, 10, 8);
    models_ = new QComboBox(body_);
    models_->setMaxVisibleItems(12);
    place(models_, kIdModelCombo, 72, 222, 100, 14);
    serials_ = MakeTable(kIdSerialList);
    place(serials_, kIdSerialList, 186, 223, 204, 131);
    follow(serials_, Follow::GrowLower);
    serial_ = new SerialEdit(body_);
    place(serial_, kIdSerialField, 37, 276, 137, 14);
    auto* counter = new QLabel(body_);
    counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(counter, kIdSerialCounter, 130, 290, 44, 10);
    texts_[kIdSerialCounter] = counter;
    push(kIdWriteButton, "写入串号", 36, 324, 50, 14)->setDefault(true);
    push(kIdResetButton, "重    置", 108, 324, 50, 14);
    // Outside template 102, in the room between the reset button and the serial list.
    read_ = new QPushButton(QString::fromUtf8(kReadCaption), body_);
    place(read_, 0, 160, 324, 24, 14);
    read_->setObjectName(QStringLiteral("readBox"));
    address(kIdBoxAddress, 72, 246, 100, 15);
    label("串号:", 18, 279, 17, 8);
    label("机顶盒IP:", 18, 247, 30, 8);
    label("机顶盒型号:", 18, 225, 38, 8);
    importPath_ = new QLineEdit(body_);
    place(importPath_, kIdImportPath, 222, 204, 168 - 14, 14);
    follow(importPath_, Follow::Wider);
    browse_ = new QToolButton(body_);
    browse_->setText(QStringLiteral("..."));
    place(browse_, 0, 222 + 168 - 14, 204, 14, 14);
    browse_->setObjectName(ControlName(kIdImportPath) + QStringLiteral("browse"));
    follow(browse_, Follow::Right);
    connect(browse_, &QToolButton::clicked, this, &QuenlorWindow::BrowseForList);
    label("导入列表:", 186, 207, 31, 8);
    push(kIdScanButton, "扫    描", 71, 167, 50, 14);
    // Outside template 102, between the scan button and the list it works on.
    batch_ = new QPushButton(QString::fromUtf8(kBatchCaption), body_);
    place(batch_, 0, 125, 167, 50, 14);
    batch_->setObjectName(QStringLiteral("batchBurn"));
    check(kIdRebootCheck, "完成后重启机顶盒", 36, 300, 72, 10);
    check(kIdStbOnlyCheck, "只显示机顶盒", 71, 97, 57, 10);
    follow(upper, Follow::GrowUpper);
    follow(lower, Follow::GrowLower);
    BuildStatusBar();
    SetTabOrder();
}

void QuenlorWindow::BuildStatusBar() {
    statusBar_ = new QFrame(this);
    statusBar_->setObjectName(QStringLiteral("statusBar"));
    statusBar_->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(statusBar_);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(1);
    auto field = [&](int id, int row, int column, int span) {
        auto* l = new QLabel(statusBar_);
        l->setObjectName(ControlName(id));
        l->setTextFormat(Qt::PlainText);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setMinimumWidth(1);  // a long text is cut, it does not widen the window
        grid->addWidget(l, row, column, 1, span);
        texts_[id] = l;
    };
    // The target first and across the whole width: it is what Enter would do.
    field(kIdStatusTarget, 0, 0, 2);
    field(kIdStatusScan, 1, 0, 1);
    field(kIdStatusOutcome, 1, 1, 1);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    // Fixed once, with text in its fields, so the window's smallest size does not change
    // with what they say.
    for (auto& [id, l] : texts_) {
        l->setText(QStringLiteral("目标"));
    }
    statusHeight_ = statusBar_->sizeHint().height();
    for (auto& [id, l] : texts_) {
        l->clear();
    }
}

void QuenlorWindow::SetTabOrder() {
    // The form's reading order: down the left column of each group, then its list on the
    // right. 1030, the progress bar and the statics are no tab stops.
    buttons_[kIdSwitchMode]->setFocusPolicy(Qt::ClickFocus);
    std::vector<QWidget*> chain;
    for (int id : {kIdSingleIp, kIdMultiIp, kIdStartAddress, kIdEndAddress, kIdPort5555,
                   kIdPort5888, kIdPort30016, kIdStbOnlyCheck, kIdTimeOut, kIdScanButton,
                   kIdResultList, kIdModelCombo, kIdBoxAddress, kIdSerialField, kIdRebootCheck,
                   kIdWriteButton, kIdResetButton, kIdImportPath, kIdSerialList}) {
        if (const auto it = addresses_.find(id); it != addresses_.end()) {
            for (int part = 0; part < 4; ++part) {
                chain.push_back(it->second->Part(part));
            }
        } else {
            chain.push_back(controls_[id]);
        }
        if (id == kIdScanButton) {
            chain.push_back(batch_);
        }
        if (id == kIdImportPath) {
            chain.push_back(browse_);
        }
        if (id == kIdResetButton) {
            chain.push_back(read_);
        }
    }
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        setTabOrder(chain[i], chain[i + 1]);
    }
}

void QuenlorWindow::PlaceForSize(QSize size) {
    const int barHeight = statusHeight_;
    const int dx = std::max(0, size.width() - templateSize_.width());
    const int dy = std::max(0, size.height() - barHeight - tabHeight_ - templateSize_.height());
    const QRect page(0, tabHeight_, templateSize_.width() + dx, templateSize_.height() + dy);
    pages_->setGeometry(0, 0, size.width(), tabHeight_);
    body_->setGeometry(page);
    for (QWidget* other : {static_cast<QWidget*>(boardPage_), static_cast<QWidget*>(ledgerPage_)}) {
        if (other != nullptr) {
            other->setGeometry(page);
        }
    }
    for (const auto& [widget, placed] : layout_) {
        const auto& [r, how] = placed;
        const Box box = FollowGrowth({r.x(), r.y(), r.width(), r.height()}, how, dx, dy);
        widget->setGeometry(box.X, box.Y, box.Width, box.Height);
    }
    statusBar_->setGeometry(0, tabHeight_ + body_->height(), size.width(), barHeight);
}

void QuenlorWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (statusBar_ != nullptr) {
        PlaceForSize(event->size());
    }
}

}  // namespace quenlor::ui::qt
