#include "platform/base/SequenceChecker.h"

namespace base {

namespace {

std::atomic<SequenceId> gNextSequence{1};

// A thread's own sequence, taken on its first question; a task scope replaces it for a while.
thread_local SequenceId tSequence = 0;

} // namespace

SequenceId newSequenceId() {
    return gNextSequence.fetch_add(1, std::memory_order_relaxed);
}

SequenceId currentSequenceId() {
    if (tSequence == 0) {
        tSequence = newSequenceId();
    }
    return tSequence;
}

TaskSequenceScope::TaskSequenceScope() : previous_(tSequence) {
    tSequence = newSequenceId();
}

TaskSequenceScope::TaskSequenceScope(SequenceId sequence) : previous_(tSequence) {
    tSequence = sequence;
}

TaskSequenceScope::~TaskSequenceScope() {
    tSequence = previous_;
}

#if CLIENT_SEQUENCE_CHECKS

bool SequenceChecker::calledOnValidSequence() const {
    const SequenceId current = currentSequenceId();
    SequenceId expected = 0;
    // Binds when unbound; otherwise `expected` receives the bound sequence.
    if (bound_.compare_exchange_strong(expected, current, std::memory_order_relaxed)) {
        return true;
    }
    return expected == current;
}

void SequenceChecker::check(SourceLocation where) const {
    if (!calledOnValidSequence()) {
        fatalMisuse("called off the sequence the object is bound to", where);
    }
}

void BoundSequence::check() const {
    if (currentSequenceId() != bound_) {
        fatalMisuse("a callback ran off the sequence it was made on", made_);
    }
}

#endif

} // namespace base
