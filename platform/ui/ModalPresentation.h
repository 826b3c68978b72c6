#pragma once
// The platform's modal presentation: a screen shown over another one, covering its window below the status
// bar, until it is dismissed. Animated, it slides up from the bottom edge over kDuration (ease in and out) and
// slides back down when dismissed; either way the completion runs after the appearance calls. The calls come
// as in a push: will-disappear of the leaving side, will-appear of the arriving one, then the did-calls in the
// same order.
//
// Who presents: the presentation belongs to the top of the presenting screen's containers (the screen, or
// the navigation controller it is in ...), the host. The host's presentedViewController() and the presented
// screen's presentingViewController() link the two. The host's screens hear that they disappear (and appear
// again when the presented screen goes), and its view is hidden while covered, so that nothing under the
// presented screen takes a touch or a status bar tap.
//
// A presented screen may present another one (a modal inside a modal). Dismissing a screen that presents
// takes away everything above it at once: only the top one slides, the others go with it.
//
// Refused (logged, false, no completion): a presented screen that has a parent or is already presented, a
// host that already presents or whose view is in no window. A presentation or dismissal asked for while one
// of the same screens still slides completes the running one first, so "dismiss without animation, then
// present" works at any time. Touches are ignored while a slide runs.
//
// Main thread only.

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

namespace ui {

class ModalPresentation {
public:
    // Seconds of the slide up and of the slide down.
    static constexpr double kDuration = 0.3;

    static bool present(ViewController& presenting, std::shared_ptr<ViewController> presented, bool animated,
                        std::function<void()> completion = nullptr);
    // Dismisses what `controller` (or the top of its containers) presents; when that is nothing, the
    // presented screen that `controller` is (or is inside) goes. False when there is nothing to dismiss.
    static bool dismiss(ViewController& controller, bool animated, std::function<void()> completion = nullptr);

    // What `controller` or the top of its containers presents, or nullptr.
    static std::shared_ptr<ViewController> presentedViewController(const ViewController& controller);
    // The host of `controller`: the top of its containers.
    static std::shared_ptr<ViewController> host(const ViewController& controller);
    // True while a slide of a presentation involving `controller` runs.
    static bool isTransitioning(const ViewController& controller);
};

} // namespace ui
