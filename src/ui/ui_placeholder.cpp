// Keeps the library non-empty until the dialog's logic lands.
namespace quenlor::ui {
int Placeholder() { return 0; }
}  // namespace quenlor::ui
