// The probes' diagnostic lines. A windowed build never shows them; the command-line tool
// sends them to standard error so its own answer on standard output stays clean.
#include <cstdio>
#include <memory>
#include <mutex>

#include "link/probes.h"

namespace quenlor {
namespace {

void WriteToStandardOutput(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
}

struct SinkSlot {
    std::mutex lock;
    std::shared_ptr<const DiagnosticSink> sink =
        std::make_shared<const DiagnosticSink>(WriteToStandardOutput);
};

SinkSlot& Slot() {
    static SinkSlot slot;
    return slot;
}

}  // namespace

void SetDiagnosticSink(DiagnosticSink sink) {
    auto replacement = std::make_shared<const DiagnosticSink>(std::move(sink));
    std::lock_guard<std::mutex> guard(Slot().lock);
    Slot().sink = std::move(replacement);
}

void EmitDiagnostic(const std::string& line) {
    std::shared_ptr<const DiagnosticSink> sink;
    {
        std::lock_guard<std::mutex> guard(Slot().lock);
        sink = Slot().sink;
    }
    // Called outside the lock, so a sink may itself replace the sink.
    if (sink && *sink) {
        (*sink)(line);
    }
}

DiagnosticSink StandardOutputSink() {
    return WriteToStandardOutput;
}

Prober& SystemProbes() {
    static SystemProber prober;
    return prober;
}

}  // namespace quenlor
