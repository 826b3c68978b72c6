#pragma once
// The kinds of screen that the content stacks treat apart, answered by the features that define them (the
// video page and the photo viewer turn, the talk list's root holds the talk list in place, the public home
// pages close their menu before going back). Those screens live in libraries above this one, so the
// application installs an implementation (install()); with none installed every answer is no.
//
// Main thread only.

#include "KCCommon/KCHookSlot.h"

#include <memory>

namespace ui {
class ViewController;
}
class KNNavigationBar;

class KNNavigationScreenKinds : public KCHookSlot<KNNavigationScreenKinds> {
public:
    virtual ~KNNavigationScreenKinds() = default;
    // A video page or the photo viewer: the stack may turn to landscape while it shows.
    virtual bool isRotating(const ui::ViewController& screen) const = 0;
    // The root screen of the talk-list stack (the chat home).
    virtual bool isInstantMessage(const ui::ViewController& screen) const = 0;
    // A public home page (a member's or a public page's).
    virtual bool isPublicHome(const ui::ViewController& screen) const = 0;
    // The bar of a screen that has one without being a KNNavigationViewController (hybrid pages); nullptr
    // otherwise.
    virtual std::shared_ptr<KNNavigationBar> navBarOf(const ui::ViewController& screen) const = 0;
};
