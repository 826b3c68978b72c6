#pragma once
// Pictures drawn far smaller than their pixels are drawn from halved copies made once and kept while they are
// among the last few megabytes of them (Context.cpp). For tests and benchmarks that check the copies are
// reused from frame to frame.

#include <cstdint>

namespace gfx {

// How many halved copies were made so far, in the process.
uint64_t halvedCopiesMade();

} // namespace gfx
