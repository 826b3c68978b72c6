#pragma once
// Pictures drawn far smaller than their pixels are drawn from halved copies made once and kept while they are
// among the last few megabytes of them, and stretchable pictures from their nine parts cut once (Context.cpp).
// For tests and benchmarks that check the copies are reused from frame to frame, and for the memory warning.

#include <cstddef>
#include <cstdint>

namespace gfx {

// How many halved copies were made so far, in the process.
uint64_t halvedCopiesMade();

// Bytes of pixels the kept halved copies and cut parts hold.
size_t keptCopyBytes();
// Lets go of every kept copy and part (on a memory warning); pictures drawn later make them again.
void dropKeptCopies();

} // namespace gfx
