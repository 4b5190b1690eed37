// Building the window: template 102's controls in dialog units (ui/dialog_template.h), what
// the Qt window adds beside them, the status bar under them, the tab order, and how the
// controls follow the window when it grows.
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
#include <optional>
#include <string_view>

#include "ui/dialog_template.h"
#include "ui/qt/bench_pages.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/qt/quenlor_window.h"
#include "ui/qt/serial_edit.h"
#include "ui/window_texts.h"

namespace quenlor::ui::qt {
namespace {

QString ControlName(int id) {
    return QStringLiteral("ctl%1").arg(id);
}

// Where a control goes when the window grows, beyond the rule of its place (kLowerGroupTop):
// the same choices as the Windows window makes.
std::optional<Follow> FollowRule(const TemplateControl& control) {
    switch (control.Id) {
        case kIdResultList:
            return Follow::GrowUpper;
        case kIdSerialList:
            return Follow::GrowLower;
        case kIdImportPath:
            return Follow::Wider;
        default:
            break;
    }
    if (control.Kind == ControlKind::Group) {
        return control.Y >= kLowerGroupTop ? Follow::GrowLower : Follow::GrowUpper;
    }
    if (control.Kind == ControlKind::Static && std::string_view(control.Text) == "扫描结果") {
        return Follow::Centre;
    }
    return std::nullopt;
}

// A closed combo box is as tall as an edit; the template gives the height of its open list.
constexpr int kClosedComboHeight = 14;
// The "..." button takes the right end of the import path's place in the template.
constexpr int kBrowseWidth = 14;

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
    body_->setGeometry(DialogUnits(0, 0, kTemplateWidth, kTemplateHeight));
    auto place = [this](QWidget* widget, int id, int x, int y, int w, int h,
                        std::optional<Follow> how = std::nullopt) {
        widget->setGeometry(DialogUnits(x, y, w, h));
        layout_.push_back({widget,
                           {widget->geometry(),
                            how.value_or(y >= kLowerGroupTop ? Follow::Lower : Follow::Stay)}});
        if (id != kNoControlId) {
            widget->setObjectName(ControlName(id));
            controls_[id] = widget;
        }
    };
    auto add = [&](const TemplateControl& c) {
        const QString text = QString::fromUtf8(c.Text);
        int x = c.X, y = c.Y, w = c.Width, h = c.Height;
        QWidget* widget = nullptr;
        switch (c.Kind) {
            case ControlKind::Radio:
            case ControlKind::Check: {
                QAbstractButton* button = nullptr;
                if (c.Kind == ControlKind::Radio) {
                    button = new QRadioButton(text, body_);
                } else {
                    button = new QCheckBox(text, body_);
                }
                if ((c.Flags & kTabStop) == 0) {
                    button->setFocusPolicy(Qt::ClickFocus);
                }
                buttons_[c.Id] = button;
                widget = button;
                w += 6;
                break;
            }
            case ControlKind::Push: {
                auto* button = new QPushButton(text, body_);
                if ((c.Flags & kDefaultButton) != 0) {
                    button->setDefault(true);
                }
                buttons_[c.Id] = button;
                widget = button;
                break;
            }
            case ControlKind::Address: {
                auto* address = new IpAddressEdit(body_);
                addresses_[c.Id] = address;
                widget = address;
                break;
            }
            case ControlKind::Edit: {
                // The serial field filters and upper-cases what is typed or pasted itself.
                QLineEdit* edit =
                    c.Id == kIdSerialField ? new SerialEdit(body_) : new QLineEdit(body_);
                if ((c.Flags & kDigitsOnly) != 0) {
                    edit->setValidator(new QRegularExpressionValidator(
                        QRegularExpression(QStringLiteral("[0-9]*")), edit));
                }
                if (c.Id == kIdImportPath) {
                    w -= kBrowseWidth;
                }
                widget = edit;
                break;
            }
            case ControlKind::Progress: {
                auto* progress = new QProgressBar(body_);
                progress->setTextVisible(false);
                progress->setRange(0, 100);
                widget = progress;
                break;
            }
            case ControlKind::List:
                widget = MakeTable(c.Id);
                break;
            case ControlKind::Combo: {
                // Not sorted as on Windows: the models come in the model table's order.
                auto* combo = new QComboBox(body_);
                combo->setMaxVisibleItems(12);
                widget = combo;
                h = kClosedComboHeight;
                break;
            }
            case ControlKind::Static: {
                auto* label = new QLabel(text, body_);
                label->setTextFormat(Qt::PlainText);
                widget = label;
                // A static's text may run past its box, as on Windows.
                y -= 1;
                w += 12;
                h += 3;
                break;
            }
            case ControlKind::Group:
                widget = new QGroupBox(text, body_);
                break;
        }
        place(widget, c.Id, x, y, w, h, FollowRule(c));
    };
    // What the Qt window adds to the form, each made after the control it belongs to.
    auto addBeside = [&](const TemplateControl& c) {
        switch (c.Id) {
            case kIdSerialField: {
                auto* counter = new QLabel(body_);
                counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                place(counter, kIdSerialCounter, 130, 290, 44, 10);
                texts_[kIdSerialCounter] = counter;
                break;
            }
            case kIdResetButton:
                // In the room between the reset button and the serial list.
                read_ = new QPushButton(QString::fromUtf8(kReadCaption), body_);
                place(read_, kNoControlId, 160, 324, 24, 14);
                read_->setObjectName(QStringLiteral("readBox"));
                break;
            case kIdImportPath:
                browse_ = new QToolButton(body_);
                browse_->setText(QStringLiteral("..."));
                place(browse_, kNoControlId, c.X + c.Width - kBrowseWidth, c.Y, kBrowseWidth,
                      c.Height, Follow::Right);
                browse_->setObjectName(ControlName(kIdImportPath) + QStringLiteral("browse"));
                connect(browse_, &QToolButton::clicked, this, &QuenlorWindow::BrowseForList);
                break;
            case kIdScanButton:
                // Between the scan button and the list it works on.
                batch_ = new QPushButton(QString::fromUtf8(kBatchCaption), body_);
                place(batch_, kNoControlId, 125, 167, 50, 14);
                batch_->setObjectName(QStringLiteral("batchBurn"));
                break;
            default:
                break;
        }
    };
    // Group boxes first, so that the controls lie on top of them.
    for (const TemplateControl& c : kTemplate102) {
        if (c.Kind == ControlKind::Group) {
            add(c);
        }
    }
    for (const TemplateControl& c : kTemplate102) {
        if (c.Kind != ControlKind::Group) {
            add(c);
            addBeside(c);
        }
    }
    timeOut_ = qobject_cast<QLineEdit*>(controls_.at(kIdTimeOut));
    importPath_ = qobject_cast<QLineEdit*>(controls_.at(kIdImportPath));
    serial_ = qobject_cast<SerialEdit*>(controls_.at(kIdSerialField));
    models_ = qobject_cast<QComboBox*>(controls_.at(kIdModelCombo));
    progress_ = qobject_cast<QProgressBar*>(controls_.at(kIdScanProgress));
    results_ = qobject_cast<QTableWidget*>(controls_.at(kIdResultList));
    serials_ = qobject_cast<QTableWidget*>(controls_.at(kIdSerialList));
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
    // Big and across the form: an operator waiting for the window to close reads it from the
    // bench, not only in the status bar.
    closingNotice_ = new QLabel(this);
    closingNotice_->setObjectName(ControlName(kIdClosingNotice));
    closingNotice_->setTextFormat(Qt::PlainText);
    closingNotice_->setAlignment(Qt::AlignCenter);
    closingNotice_->setStyleSheet(QStringLiteral(
        "QLabel { background: #FFF3C4; color: #7A4B00; border: 2px solid #E0A800; }"));
    QFont big = closingNotice_->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    closingNotice_->setFont(big);
    closingNotice_->hide();
}

void QuenlorWindow::SetTabOrder() {
    // The form's reading order: down the left column of each group, then its list on the
    // right. 1030, the progress bar and the statics are no tab stops.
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
    closingNotice_->setGeometry(0, tabHeight_, size.width(), unitY_ * 3);
}

void QuenlorWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (statusBar_ != nullptr) {
        PlaceForSize(event->size());
    }
}

}  // namespace quenlor::ui::qt
