#pragma once
// A subview shown only while there is something for it: made and put in place the first time it is needed,
// taken away when it is not, kept as it is in between (a reused page refilled with other content).
//
// Main thread only.

#include "platform/ui/View.h"

#include <memory>

namespace ui {

// Whether `view` is there afterwards. `make()` gives a new one; `place(view)` puts it into its superview.
template <class V, class Make, class Place>
bool keepSubviewWhile(bool needed, std::shared_ptr<V>& view, Make make, Place place) {
    if (!needed) {
        if (view) {
            view->removeFromSuperview();
            view.reset();
        }
        return false;
    }
    if (!view) {
        view = make();
        place(view);
    }
    return true;
}

} // namespace ui
