#pragma once
// An IPv4 entry in the manner of the common IP address control: four boxes of 0..255
// separated by dots; a blank box reads as 0.
#include <QFrame>
#include <array>

#include "ui/dialog_view.h"

class QLineEdit;

namespace quenlor::ui::qt {

class IpAddressEdit final : public QFrame {
    Q_OBJECT
  public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    AddressNumbers Numbers() const;
    void SetNumbers(const AddressNumbers& numbers);
    void Clear();  // blank parts
    QLineEdit* Part(int index) const { return parts_[static_cast<std::size_t>(index)]; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void MoveTo(std::size_t index);

    std::array<QLineEdit*, 4> parts_{};
    // Entered by a move (a third digit, a dot) with no key typed there since: a dot then is
    // swallowed, not taken as a second move.
    std::array<bool, 4> advancedInto_{};
};

}  // namespace quenlor::ui::qt
