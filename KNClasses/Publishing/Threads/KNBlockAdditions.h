#pragma once
// Runs a block on a given thread, on the main thread, after a delay, or on a new background thread. A thread is
// named by its run loop: RunLoop::main() for the main thread, base::Thread::runLoop() for a worker. A block
// handed to a thread whose loop never runs does not run.
//
// The waiting forms block the caller until the block has run; a waiting call on the target thread itself runs
// the block at once, so the main thread never waits for itself.

#include "platform/base/RunLoop.h"

#include <functional>

struct KNBlockAdditions {
    using Block = std::function<void()>;

    // Runs the block on the thread and waits for it.
    static void kn_performBlock(base::RunLoop& thread, Block block);
    // On the thread itself with waiting the block runs at once; otherwise it is posted behind the thread's
    // current work, the caller waiting for it or not.
    static void kn_performBlock(base::RunLoop& thread, Block block, bool waitUntilDone);
    // After the delay on the calling thread's loop, kn_performBlock with waiting; nothing happens when the
    // calling thread has no loop. The target thread must outlive the delay.
    static void kn_performBlockAfterDelay(base::RunLoop& thread, Block block, double delay);
    static void kn_performBlockOnMainThread(Block block);
    static void kn_performBlockOnMainThread(Block block, bool waitUntilDone);
    // Runs the block on a new detached thread; the caller goes on at once.
    static void kn_performBlockInBackground(Block block);
    // Runs the block; nothing for an empty one.
    static void _kn_runBlock(const Block& block);
};
