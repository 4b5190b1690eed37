#include "ui/qt/ip_address_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <utility>

namespace quenlor::ui::qt {

namespace {

// 0..255 or blank, refused as typed otherwise: QIntValidator lets 256..999 through as
// "intermediate", and they were then used as 255.
class OctetValidator final : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) {
            return Acceptable;
        }
        if (input.size() > 3) {
            return Invalid;
        }
        for (const QChar c : input) {
            if (!c.isDigit() || c.unicode() > '9') {
                return Invalid;
            }
        }
        return input.toInt() <= 255 ? Acceptable : Invalid;
    }
};

}  // namespace

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        if (i > 0) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setTextFormat(Qt::PlainText);
            layout->addWidget(dot);
        }
        auto* part = new QLineEdit(this);
        part->setObjectName(QStringLiteral("part%1").arg(i));
        part->setValidator(new OctetValidator(part));
        // One Tab stop for the whole address, as the native control is: the numbers after the
        // first are reached by typing, a dot or a click.
        if (i > 0) {
            part->setFocusPolicy(Qt::ClickFocus);
        }
        part->setMaxLength(3);
        part->setAlignment(Qt::AlignCenter);
        part->setFrame(false);
        part->installEventFilter(this);
        layout->addWidget(part, 1);
        parts_[i] = part;
        if (i + 1 < parts_.size()) {
            // A third digit moves on to the next number, as the native control does.
            connect(part, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                if (text.size() == 3) {
                    MoveTo(i + 1);
                    // The dot an operator types after three digits out of habit is swallowed
                    // there, not taken as a second move.
                    advancedInto_[i + 1] = true;
                }
            });
        }
    }
    setFocusProxy(parts_[0]);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

AddressNumbers IpAddressEdit::Numbers() const {
    AddressNumbers numbers{};
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        numbers[i] = std::clamp(parts_[i]->text().toInt(), 0, 255);  // blank reads 0
    }
    return numbers;
}

void IpAddressEdit::SetNumbers(const AddressNumbers& numbers) {
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        parts_[i]->setText(QString::number(std::clamp(numbers[i], 0, 255)));
    }
}

void IpAddressEdit::Clear() {
    for (QLineEdit* part : parts_) {
        part->clear();
    }
}

void IpAddressEdit::MoveTo(std::size_t index) {
    parts_[index]->setFocus();
    parts_[index]->selectAll();
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            if (watched != parts_[i]) {
                continue;
            }
            const bool dot = key->text() == QStringLiteral(".");
            const bool justAdvanced = std::exchange(advancedInto_[i], false);
            if (!dot) {
                break;
            }
            if (!justAdvanced && i + 1 < parts_.size() && !parts_[i]->text().isEmpty()) {
                MoveTo(i + 1);
                advancedInto_[i + 1] = true;  // a doubled dot moves once
            }
            return true;  // a dot is never part of a number
        }
    }
    if (event->type() == QEvent::FocusOut) {
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            if (watched == parts_[i]) {
                advancedInto_[i] = false;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace quenlor::ui::qt
