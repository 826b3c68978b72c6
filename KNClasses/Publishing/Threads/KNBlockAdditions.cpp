/*
 * Hands blocks to run loops, or to a fresh thread. The loop-bound forms all end in the
 * three-argument kn_performBlock, which picks between running in place, posting, and posting with
 * a wait; _kn_runBlock is the one place that tolerates an empty block.
 */
#include "KNClasses/Publishing/Threads/KNBlockAdditions.h"

#include "platform/base/MainThread.h"
#include "platform/base/Thread.h"

#include <future>
#include <thread>

namespace {

// The loop of the calling thread, if it has one.
base::RunLoop* KNBlockAdditionsCurrentLoop() {
    if (const auto* thread = base::Thread::current()) {
        return &thread->runLoop();
    }
    return base::isMainThread() ? &base::RunLoop::main() : nullptr;
}

} // namespace

void KNBlockAdditions::kn_performBlock(base::RunLoop& thread, Block block) {
    kn_performBlock(thread, std::move(block), true);
}

void KNBlockAdditions::kn_performBlock(base::RunLoop& thread, Block block, bool waitUntilDone) {
    // Without this branch a waiting call on its own thread would block the very loop that has to
    // run the posted block.
    if (waitUntilDone && thread.isCurrentThread()) {
        _kn_runBlock(block);
        return;
    }
    if (!waitUntilDone) {
        thread.post([block = std::move(block)] { _kn_runBlock(block); });
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // The block is borrowed, not copied: this frame stays until finished.wait() returns, and the
    // promise is set only after the block has run.
    thread.post([&block, &done] {
        _kn_runBlock(block);
        done.set_value();
    });
    finished.wait();
}

void KNBlockAdditions::kn_performBlockAfterDelay(base::RunLoop& thread, Block block, double delay) {
    base::RunLoop* here = KNBlockAdditionsCurrentLoop();
    if (!here) {
        return;
    }
    // Once the delay is over, the calling loop itself waits: with a delay of 2 on loop A for loop
    // B, A stands still after two seconds until B has run the block.
    here->performAfterDelay(delay, [&thread, block = std::move(block)] { kn_performBlock(thread, block); });
}

void KNBlockAdditions::kn_performBlockOnMainThread(Block block) {
    kn_performBlock(base::RunLoop::main(), std::move(block), true);
}

void KNBlockAdditions::kn_performBlockOnMainThread(Block block, bool waitUntilDone) {
    kn_performBlock(base::RunLoop::main(), std::move(block), waitUntilDone);
}

void KNBlockAdditions::kn_performBlockInBackground(Block block) {
    std::thread([block = std::move(block)] { _kn_runBlock(block); }).detach();
}

void KNBlockAdditions::_kn_runBlock(const Block& block) {
    if (block) {
        block();
    }
}
