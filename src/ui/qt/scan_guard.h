#pragma once
// While one of the window's modal boxes is open, a barcode scanner's burst is not meant for
// the box: a scanner types its label and Return faster than any hand. Its characters go into
// the serial field, where the label belongs, and the Return that ends the burst closes nothing;
// a Return pressed by hand (after a pause) still answers the box.
#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace quenlor::ui::qt {

class SerialEdit;

// Longest gap between two keys of one scanner burst. Hands leave far more between the last
// key and the Return that answers a box.
inline constexpr qint64 kScannerGapMs = 100;

class ScanGuard final : public QObject {
  public:
    // Watches the keys that reach `box` (or its buttons) for as long as the guard lives.
    ScanGuard(QWidget* box, SerialEdit* field);
    ~ScanGuard() override;
    ScanGuard(const ScanGuard&) = delete;
    ScanGuard& operator=(const ScanGuard&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* box_;
    SerialEdit* field_;
    QElapsedTimer lastTyped_;  // invalid until a character went to the field
};

}  // namespace quenlor::ui::qt
