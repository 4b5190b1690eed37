#pragma once
// The progress bar the scan and the batch draw on standard error when it is a terminal.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quenlor::cli {

// A terminal that takes the bar's carriage return and erase-line sequence: not a pipe or a
// file, and not one that declares itself dumb (an editor's shell buffer, a serial console).
inline bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    const char* term = std::getenv("TERM");
    return isatty(STDERR_FILENO) != 0 && !(term != nullptr && std::string(term) == "dumb");
#endif
}

// "扫描 [#####.....] 12/256" rewritten in place on a terminal; Finish leaves it at its end.
class ProgressBar {
  public:
    ProgressBar(std::string what, bool shown) : what_(std::move(what)), shown_(shown) {}
    void SetRange(int maximum) {
        maximum_ = maximum;
        Draw();
    }
    void Step() {
        ++position_;
        Draw();
    }
    // The last state stays on its own line, so the count the operator last sees is the final one.
    void Finish() {
        if (shown_ && maximum_ > 0) {
            Draw();
            std::fputs("\n", stderr);
        }
    }
    void Clear() {
        if (shown_) {
            std::fputs("\r\033[K", stderr);
        }
    }
    // A line of its own on standard error, the bar drawn again below it.
    template <typename Say>
    void Interrupt(Say&& say) {
        Clear();
        say();
        Draw();
    }

  private:
    void Draw() {
        if (!shown_ || maximum_ <= 0) {
            return;
        }
        constexpr int kWidth = 40;
        const int filled = position_ * kWidth / maximum_;
        std::fprintf(stderr, "\r%s [%s%s] %d/%d", what_.c_str(),
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(), position_,
                     maximum_);
        std::fflush(stderr);
    }
    std::string what_;
    bool shown_;
    int maximum_ = 0;
    int position_ = 0;
};

}  // namespace quenlor::cli
