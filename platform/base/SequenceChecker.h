#pragma once
// Checks that an object is used on one sequence only: the main run loop, one serial DispatchQueue, a thread
// running a loop of its own, or one task of the global queue (whose tasks keep no order among themselves, so
// each is a sequence of its own). The checker binds to the sequence of its first use and stops the program
// when a later call comes from another one. Checked in builds without NDEBUG and in sanitizer builds; in
// release builds it is empty and every call is free.
//
// A class that states its thread or queue holds one and checks it at the top of its public operations:
//     void KCFoo::reload() { sequence_.check(); ... }
// Main-thread classes may call base::assertMainThread() instead; this is for objects whose sequence is
// whichever queue made them.
//
// Not for: guarding data that several sequences truly share (that takes a lock), or choosing where work runs
// (post to the queue).

#include "platform/base/MainThread.h"

#include <atomic>
#include <cstdint>

#if !defined(NDEBUG) || defined(CLIENT_CHECK_SEQUENCES)
#define CLIENT_SEQUENCE_CHECKS 1
#else
#define CLIENT_SEQUENCE_CHECKS 0
#endif

namespace base {

using SequenceId = std::uint64_t;

// The sequence the caller runs on; never 0.
SequenceId currentSequenceId();

// A sequence no code runs on yet.
SequenceId newSequenceId();

// Gives the code run inside it a sequence of its own (or the one given), then puts back the thread's. The global
// queue wraps each task in one; a serial queue runs its tasks in its own sequence on whichever thread it has.
class TaskSequenceScope {
public:
    TaskSequenceScope();
    explicit TaskSequenceScope(SequenceId sequence);
    ~TaskSequenceScope();
    TaskSequenceScope(const TaskSequenceScope&) = delete;
    TaskSequenceScope& operator=(const TaskSequenceScope&) = delete;

private:
    SequenceId previous_;
};

class SequenceChecker {
public:
    // Unbound: the first check binds it.
    SequenceChecker() = default;
    // A copy is another object, which binds on its own first use.
    SequenceChecker(const SequenceChecker&) {}
    SequenceChecker& operator=(const SequenceChecker&) { return *this; }

#if CLIENT_SEQUENCE_CHECKS
    // Binds when unbound; whether the caller runs on the bound sequence.
    bool calledOnValidSequence() const;
    // Stops the program with the caller's place when called off the bound sequence.
    void check(SourceLocation where = SourceLocation::current()) const;
    // Unbinds, for an object handed over to another sequence (made on a worker, then given to the main loop).
    void detach() {
        bound_.store(0, std::memory_order_relaxed);
    }

private:
    mutable std::atomic<SequenceId> bound_{0};
#else
    bool calledOnValidSequence() const {
        return true;
    }
    void check() const {}
    void detach() {}
#endif
};

// The sequence a callback was made on, which it checks when it runs: for callbacks that must come back to their
// object's sequence (bindWeak). A copy keeps the sequence, unlike a SequenceChecker.
class BoundSequence {
public:
#if CLIENT_SEQUENCE_CHECKS
    explicit BoundSequence(SourceLocation made) : bound_(currentSequenceId()), made_(made) {}
    // Stops the program, naming where the callback was made, when it runs off the sequence it was made on.
    void check() const;

private:
    SequenceId bound_;
    SourceLocation made_;
#else
    explicit BoundSequence(SourceLocation) {}
    void check() const {}
#endif
};

} // namespace base
