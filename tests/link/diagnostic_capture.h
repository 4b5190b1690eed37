/*
 * Swaps the diagnostic sink for one that stores lines under a lock; Take hands over what has
 * gathered and leaves the store empty.
 */
#pragma once
// Collects the probes' diagnostic lines for the length of a test.
#include <mutex>
#include <string>
#include <vector>

#include "link/probes.h"

namespace quenlor::test {

class DiagnosticCapture {
  public:
    DiagnosticCapture() {
        SetDiagnosticSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(line);
        });
    }
    // Restores the standard output sink, not the one set before, so an outer capture would get
    // nothing after an inner one ends.
    ~DiagnosticCapture() { SetDiagnosticSink(StandardOutputSink()); }
    DiagnosticCapture(const DiagnosticCapture&) = delete;
    DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> guard(lock_);
        return std::exchange(lines_, {});
    }

  private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

}  // namespace quenlor::test
