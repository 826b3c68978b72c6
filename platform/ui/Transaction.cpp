/*
 * Keeps a stack of open transactions: begin pushes a level, setters write to the innermost one,
 * getters search from it outwards and commit pops it. With no level open, setters do nothing and
 * getters return defaults. Each level shares its Pending with the callbacks from
 * trackImplicitAnimation, so the count and the completion outlive the level.
 */
#include "platform/ui/Transaction.h"

#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/ui/AnimationScheduler.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

namespace {

// Counts the implicit animations of one transaction down to its completion.
struct Pending {
    int count = 0;
    bool committed = false;
    std::function<void()> completion;

    void fireIfDone() {
        if (committed && count == 0 && completion) {
            // Cleared before the call, so a completion that leads back here finds nothing left to
            // run.
            auto done = std::move(completion);
            completion = nullptr;
            done();
        }
    }
};

struct Settings {
    std::optional<double> duration;
    std::optional<bool> disableActions;
    std::optional<TimingFunction> timing;
    std::shared_ptr<Pending> pending = std::make_shared<Pending>();
};

std::vector<Settings>& stack() {
    static base::NoDestructor<std::vector<Settings>> open;
    static const base::ResetRegistry::Registration reset("ui::Transaction", [] { open->clear(); });
    return *open;
}

// The innermost setting made, else the default.
template <class T> T lookup(std::optional<T> Settings::*field, T fallback) {
    // An unset optional differs from a set false or 0: an inner level that sets disableActions to
    // false overrides an outer true.
    const auto& open = stack();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (const auto& v = (*it).*field) {
            return *v;
        }
    }
    return fallback;
}

} // namespace

void Transaction::begin() {
    base::assertMainThread();
    stack().emplace_back();
}

void Transaction::commit() {
    base::assertMainThread();
    auto& open = stack();
    if (open.empty()) {
        return;
    }
    // Taken before the pop, which destroys the level.
    auto pending = open.back().pending;
    open.pop_back();
    pending->committed = true;
    // If animations are still counted, the last of their callbacks fires the completion instead.
    if (pending->count == 0 && pending->completion) {
        AnimationScheduler::postStop([pending] { pending->fireIfDone(); });
    }
}

double Transaction::animationDuration() {
    return lookup<double>(&Settings::duration, kDefaultDuration);
}

void Transaction::setAnimationDuration(double seconds) {
    if (!stack().empty()) {
        stack().back().duration = seconds;
    }
}

bool Transaction::disableActions() {
    return lookup<bool>(&Settings::disableActions, false);
}

void Transaction::setDisableActions(bool disable) {
    if (!stack().empty()) {
        stack().back().disableActions = disable;
    }
}

TimingFunction Transaction::animationTimingFunction() {
    return lookup<TimingFunction>(&Settings::timing, TimingFunction::defaultFunction());
}

void Transaction::setAnimationTimingFunction(const TimingFunction& function) {
    if (!stack().empty()) {
        stack().back().timing = function;
    }
}

void Transaction::setCompletionBlock(std::function<void()> completion) {
    if (!stack().empty()) {
        stack().back().pending->completion = std::move(completion);
    }
}

// Each callback must be called exactly once, whatever its bool: with two tracked, the count goes
// 2, 1, 0, and a missed call would hold the completion back for good. The result is empty when no
// transaction is open, so test it before calling.
std::function<void(bool)> Transaction::trackImplicitAnimation() {
    if (stack().empty()) {
        return nullptr;
    }
    auto pending = stack().back().pending;
    ++pending->count;
    return [pending](bool) {
        --pending->count;
        pending->fireIfDone();
    };
}

void Transaction::resetForTesting() {
    stack().clear();
}

} // namespace ui
