/*
 * Keeps the size and scale of the screen in one process-wide state behind a mutex; the static
 * functions read or replace it, and a registered reset restores the defaults.
 */
#include "platform/gfx/Screen.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>

namespace gfx {

namespace {
struct State {
    std::mutex mutex;
    Size size = Screen::kDefaultSize;
    double scale = Screen::kDefaultScale;
};

State& state() {
    static base::NoDestructor<State> s;
    // Static, so registered once, on the first call of state().
    static const base::ResetRegistry::Registration reset("gfx::Screen", [] {
        std::lock_guard lock(s->mutex);
        s->size = Screen::kDefaultSize;
        s->scale = Screen::kDefaultScale;
    });
    return *s;
}
} // namespace

Rect Screen::bounds() {
    return Rect{Point{}, size()};
}

Size Screen::size() {
    std::lock_guard lock(state().mutex);
    return state().size;
}

double Screen::scale() {
    std::lock_guard lock(state().mutex);
    return state().scale;
}

bool Screen::setMain(Size size, double scale) {
    // Written as a negated whole so that a NaN, which fails these comparisons, is refused too.
    if (!(size.width > 0 && size.height > 0 && scale >= 1 && scale <= 3))
        return false;
    std::lock_guard lock(state().mutex);
    state().size = size;
    state().scale = scale;
    return true;
}

void Screen::reset() {
    setMain(kDefaultSize, kDefaultScale);
}

} // namespace gfx
