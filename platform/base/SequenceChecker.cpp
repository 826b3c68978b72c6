#include "platform/base/SequenceChecker.h"

#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>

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
    if (currentSequenceId() == bound_) {
        return;
    }
    // Callbacks posted to a worker queue still cross on purpose in places; each such site is named once, so that
    // it can move to a callback made on the sequence it runs on before the check stops the program.
    struct Named {
        std::mutex mutex;
        std::set<std::pair<const void*, int>> sites;
    };
    static NoDestructor<Named> named;
    {
        std::lock_guard lock(named->mutex);
        if (!named->sites.insert({made_.file, made_.line}).second) {
            return;
        }
    }
    log(LogLevel::Warning, std::string("a callback ran off the sequence it was made on, made at ") + made_.file + ":" +
                               std::to_string(made_.line) + " (" + made_.function + ")");
}

#endif

} // namespace base
