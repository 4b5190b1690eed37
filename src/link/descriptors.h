#pragma once
// Open descriptors (sockets, pipes) as a resource a scan can run out of. A scan keeps a
// socket for each address in flight and a pipe for each adb call; where one cannot be made
// for want of descriptors, the probe or call did not happen, and that must be said rather
// than shown as an address that did not answer.
#include <cstdint>

namespace quenlor {

// Raises the soft limit on open descriptors to the hard one, as scanners commonly do, so
// the batches are not held to a low default. Called once at start; harmless where the
// platform has no such limit.
void RaiseDescriptorLimit();

// True when a failed socket, pipe or spawn failed for want of descriptors (the process's
// or the system's), by the platform's error number.
bool IsDescriptorShortage(int error);

// Counted process-wide, for everything that could not be made: a scan compares the count
// before and after. Safe from any thread.
void NoteDescriptorShortage();
uint64_t DescriptorShortages();

}  // namespace quenlor
