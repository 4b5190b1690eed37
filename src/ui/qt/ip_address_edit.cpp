#include "ui/qt/ip_address_edit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace quenlor::ui::qt {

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
        part->setValidator(new QIntValidator(0, 255, part));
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
                    parts_[i + 1]->setFocus();
                    parts_[i + 1]->selectAll();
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

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        for (std::size_t i = 0; i + 1 < parts_.size(); ++i) {
            if (watched == parts_[i] && key->text() == QStringLiteral(".") &&
                !parts_[i]->text().isEmpty()) {
                parts_[i + 1]->setFocus();
                parts_[i + 1]->selectAll();
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace quenlor::ui::qt
