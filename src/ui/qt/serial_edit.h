#pragma once
// The serial field: only hexadecimal digits can be typed or pasted (pasted text trimmed of
// blanks and line ends first), letters appear in upper case. Nothing typed is dropped: a
// 33rd digit stays, shown by the counter, and the write refuses the serial. A text the
// program set (a pick, the list's next serial) is replaced whole by what is typed or pasted
// next, so a scanner's burst after it is the serial and nothing else: the controller says
// which text that is.
#include <QLineEdit>

namespace quenlor::ui {
class DialogHandlers;
}

namespace quenlor::ui::qt {

class SerialEdit final : public QLineEdit {
    Q_OBJECT
  public:
    explicit SerialEdit(QWidget* parent = nullptr);

    // The controller, which knows whether the text is the program's fill that typing replaces.
    void AskBeforeTyping(DialogHandlers* handlers) { handlers_ = handlers; }
    // Shows letters in upper case, as the field does with everything it holds.
    void SetProgramText(const QString& text);
    // Text typed elsewhere that belongs here (a scanner's burst into a message box): taken as
    // if typed into the field.
    void TypeText(const QString& text) { InsertTyped(text, false); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void InsertTyped(const QString& text, bool pasted);

    DialogHandlers* handlers_ = nullptr;
};

}  // namespace quenlor::ui::qt
