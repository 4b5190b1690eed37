#pragma once
// The serial field: only hexadecimal digits can be typed or pasted (pasted text trimmed of
// blanks and line ends first), letters appear in upper case, and typing stops at a character
// limit, while text set by the program is neither cut nor refused (QLineEdit::setMaxLength
// would also cut setText, so the limit is applied to typed and pasted text only).
#include <QLineEdit>

namespace quenlor::ui::qt {

class SerialEdit final : public QLineEdit {
    Q_OBJECT
  public:
    explicit SerialEdit(QWidget* parent = nullptr);

    void SetTypingLimit(int maxCharacters) { limit_ = maxCharacters; }
    // Shows letters in upper case, as the field does with everything it holds.
    void SetProgramText(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void InsertTyped(const QString& text, bool pasted);

    int limit_ = 32767;
};

}  // namespace quenlor::ui::qt
