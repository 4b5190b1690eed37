/*
 * Keeps one process-wide atomic count, so notes from concurrent threads are neither lost nor torn.
 */
#include "link/descriptors.h"

#include <atomic>

namespace quenlor {
namespace {

std::atomic<uint64_t> shortages{0};

}  // namespace

void NoteDescriptorShortage() {
    shortages.fetch_add(1);
}

uint64_t DescriptorShortages() {
    return shortages.load();
}

}  // namespace quenlor
