/*
 * Loads a controller's view on first use, steps the controller through appearing and disappearing,
 * and keeps its links to child, parent and presented controllers. A transition is a
 * beginAppearanceTransition followed by an endAppearanceTransition; each calls the hook, sets the
 * state and passes the call on to children whose views lie inside this view. Children are owned,
 * while the link to the parent is weak.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/ModalPresentation.h"
#include "platform/ui/NavigationController.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/MainThread.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

ViewController::ViewController() {
    // The token goes with the controller, so the handler never sees a controller that is gone.
    memoryWarning_ = base::NotificationCenter::defaultCenter().addObserver(
        base::kApplicationDidReceiveMemoryWarningNotification, [this](const base::Notification&) {
            // An override may release the last owner of this controller; the lock holds it until
            // the call returns.
            auto keepAlive = weak_from_this().lock();
            didReceiveMemoryWarning();
        });
}

// The view, the children and the presented controller may be held elsewhere and live on, so their
// links back are cut here.
ViewController::~ViewController() {
    if (view_) {
        view_->setViewController({});
    }
    for (auto& child : children_) {
        child->parent_.reset();
    }
    if (presented_) {
        presented_->presenting_.reset();
    }
}

std::shared_ptr<ViewController> ViewController::sharedFromThis() {
    return std::static_pointer_cast<ViewController>(weak_from_this().lock());
}

const std::shared_ptr<View>& ViewController::view() {
    base::assertMainThread();
    // During loadView this returns view_ as it stands, perhaps null, so an override that calls
    // view() doesn't load again without end.
    if (view_ || loading_) {
        return view_;
    }
    loading_ = true;
    loadView();
    if (!view_) {
        ViewController::loadView();
    }
    loading_ = false;
    viewDidLoad();
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    base::assertMainThread();
    if (view == view_) {
        return;
    }
    // A view that has since been given to another controller keeps that link.
    if (view_ && view_->viewController().get() == this) {
        view_->setViewController({});
    }
    view_ = std::move(view);
    if (view_) {
        view_->setViewController(weak_from_this());
    }
}

void ViewController::loadView() {
    gfx::Rect frame = gfx::Screen::bounds();
    double statusBar = Application::sharedInstance().statusBarFrame().height();
    // Places the view below the status bar: with a 320 by 480 screen and a bar of 20, it starts at
    // y 20 and is 460 high.
    frame.origin.y += statusBar;
    frame.size.height -= statusBar;
    auto view = View::create(frame);
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setView(std::move(view));
}

void ViewController::viewWillAppear(bool animated) {
    appearance_ = AppearanceState::Appearing;
    lastAppearanceAnimated_ = animated;
}

void ViewController::viewDidAppear(bool animated) {
    appearance_ = AppearanceState::Appeared;
    lastAppearanceAnimated_ = animated;
}

void ViewController::viewWillDisappear(bool animated) {
    appearance_ = AppearanceState::Disappearing;
    lastAppearanceAnimated_ = animated;
}

void ViewController::viewDidDisappear(bool animated) {
    appearance_ = AppearanceState::Disappeared;
    lastAppearanceAnimated_ = animated;
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    base::assertMainThread();
    auto keepAlive = weak_from_this().lock();
    if (isAppearing) {
        // A repeated begin is ignored, but a reversal isn't: begin(true), begin(false), end from
        // Disappeared gives viewWillAppear, viewWillDisappear and viewDidDisappear, with no
        // viewDidAppear.
        if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared) {
            return;
        }
        view(); // a screen that appears has its view before it hears so
        viewWillAppear(animated);
        // Set again after the hook, so that the state moves on even if an override doesn't call
        // the base method.
        appearance_ = AppearanceState::Appearing;
    } else {
        if (appearance_ == AppearanceState::Disappearing || appearance_ == AppearanceState::Disappeared) {
            return;
        }
        viewWillDisappear(animated);
        appearance_ = AppearanceState::Disappearing;
    }
    lastAppearanceAnimated_ = animated;
    forwardToChildren(isAppearing, true, animated);
}

void ViewController::endAppearanceTransition() {
    base::assertMainThread();
    auto keepAlive = weak_from_this().lock();
    bool animated = lastAppearanceAnimated_;
    if (appearance_ == AppearanceState::Appearing) {
        viewDidAppear(animated);
        appearance_ = AppearanceState::Appeared;
        forwardToChildren(true, false, animated);
    } else if (appearance_ == AppearanceState::Disappearing) {
        viewDidDisappear(animated);
        appearance_ = AppearanceState::Disappeared;
        forwardToChildren(false, false, animated);
    }
}

void ViewController::forwardToChildren(bool isAppearing, bool begin, bool animated) {
    if (!shouldAutomaticallyForwardAppearanceMethods() || !view_) {
        return;
    }
    // Copy: an appearance call may change the children.
    auto children = children_;
    for (auto& child : children) {
        // A child without a loaded view, or with one outside this view, is passed over; reading
        // view_ rather than calling view() avoids loading it.
        if (!child->view_ || !child->view_->isDescendantOfView(view_.get())) {
            continue;
        }
        if (begin) {
            child->beginAppearanceTransition(isAppearing, animated);
        } else {
            child->endAppearanceTransition();
        }
    }
}

void ViewController::didReceiveMemoryWarning() {
    // Only a view outside a window is given up; the next view() call loads a new one and runs
    // viewDidLoad again.
    if (view_ && !view_->window()) {
        setView(nullptr);
        viewDidUnload();
    }
}

void ViewController::setTitle(std::string title) {
    base::assertMainThread();
    title_ = std::move(title);
    // An item not made yet needs no update, as navigationItem() starts it with title_.
    if (navigationItem_) {
        navigationItem_->setTitle(title_);
    }
}

const std::shared_ptr<NavigationItem>& ViewController::navigationItem() {
    if (!navigationItem_) {
        navigationItem_ = std::make_shared<NavigationItem>(title_);
    }
    return navigationItem_;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    base::assertMainThread();
    if (!child || child.get() == this) {
        return;
    }
    auto current = child->parent_.lock();
    if (current.get() == this) {
        return;
    }
    // A controller has one parent at a time, so it leaves the old one, and hears
    // didMoveToParentViewController(nullptr), before it hears of the new one.
    if (current) {
        child->removeFromParentViewController();
    }
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = sharedFromThis();
}

void ViewController::removeFromParentViewController() {
    base::assertMainThread();
    auto parent = parent_.lock();
    if (!parent) {
        return;
    }
    // The erase below may drop the last owner, and members are still used after it.
    auto keepAlive = weak_from_this().lock();
    auto& siblings = parent->children_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; }),
                   siblings.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

void ViewController::setPresentedViewController(std::shared_ptr<ViewController> presented) {
    // After the move below the old controller can't be reached from here, so its link back goes
    // first.
    if (presented_) {
        presented_->presenting_.reset();
    }
    presented_ = std::move(presented);
    if (presented_) {
        presented_->presenting_ = sharedFromThis();
    }
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
    // The chain passes from the controller to its view's superview, and ends here while no view is
    // loaded.
    return view_ ? view_->superview() : nullptr;
}

bool ViewController::presentModalViewController(std::shared_ptr<ViewController> presented, bool animated,
                                                std::function<void()> completion) {
    return ModalPresentation::present(*this, std::move(presented), animated, std::move(completion));
}

bool ViewController::dismissModalViewControllerAnimated(bool animated, std::function<void()> completion) {
    return ModalPresentation::dismiss(*this, animated, std::move(completion));
}

std::shared_ptr<ViewController> ViewController::modalViewController() const {
    return ModalPresentation::presentedViewController(*this);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    return navigationControllerOf(*this);
}

} // namespace ui
