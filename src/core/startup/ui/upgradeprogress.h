#pragma once
// The window an opening runs under while it brings an older log file up to
// date: the opening runs on a thread of its own, this window shows how far
// its long steps have come, and the program stays answering. Cancel stops
// the opening; the file keeps its whole steps, and the next start goes on.
#include "core/dictionary/storage.h"

#include <functional>

namespace kn {

// Runs `open` (an opening of `storage`) on a thread of its own while the
// window shows the storage's long steps; Cancel asks the storage to stop.
// Returns open's answer once it is over.
bool runOpeningWithProgress(Storage& storage, const std::function<bool()>& open);

} // namespace kn
