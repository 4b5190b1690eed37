#pragma once
// The progress bar the scan and the batch draw on standard error when it is a terminal.
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quenlor::cli {

inline bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

// "[#####.....] 12/256" rewritten in place on a terminal.
class ProgressBar {
  public:
    explicit ProgressBar(bool shown) : shown_(shown) {}
    void SetRange(int maximum) {
        maximum_ = maximum;
        Draw();
    }
    void Step() {
        ++position_;
        Draw();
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
        std::fprintf(stderr, "\r[%s%s] %d/%d",
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(), position_,
                     maximum_);
        std::fflush(stderr);
    }
    bool shown_;
    int maximum_ = 0;
    int position_ = 0;
};

}  // namespace quenlor::cli
