/*
 * Puts one screen over another and takes it away again, keeping the controllers' links, their
 * appearance calls and the views in step. Both present and dismiss first finish the slides still
 * running, then check the request, change links and views, and pack the remaining work into a
 * Slide. runSlide ends that record at once or after the animation, and finishSlide is the shared
 * end of both ways. Two process-wide lists, of running slides and of covered views, hold weak
 * pointers, so neither keeps a screen or view alive.
 */
#include "platform/ui/ModalPresentation.h"

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// One presentation or dismissal; `complete` does its end (and is emptied once it ran), then the caller's
// completion runs.
struct Slide {
    std::weak_ptr<ViewController> host;
    // Bottom first. A presentation has one entry, a dismissal the whole chain it takes away, with
    // the sliding screen last.
    std::vector<std::weak_ptr<ViewController>> presented;
    // Also tells finishSlide whether runSlide switched touches off, so that the begin and end
    // calls stay paired.
    bool animated = false;
    // The view that slides; a slide cut short jumps to its end.
    std::weak_ptr<View> moving;
    std::function<void()> complete;
    std::function<void()> completion;
};

// The slides still running. The animation's completion owns its slide: when animations are dropped without
// completing (a test fixture resetting), the slide goes with them.
std::vector<std::weak_ptr<Slide>>& slides() {
    static base::NoDestructor<std::vector<std::weak_ptr<Slide>>> running;
    // Registered on the first call only, since the static is initialised once.
    static const base::ResetRegistry::Registration reset("ui::ModalPresentation slides", [] { running->clear(); });
    return *running;
}

// Views hidden because a presented screen covers them.
std::vector<std::weak_ptr<View>>& coveredViews() {
    static base::NoDestructor<std::vector<std::weak_ptr<View>>> covered;
    static const base::ResetRegistry::Registration reset("ui::ModalPresentation covered", [] { covered->clear(); });
    return *covered;
}

// Only a view hidden here is listed. One that was hidden already stays out of the list, so uncover
// does not reveal it later.
void cover(const std::shared_ptr<View>& view) {
    if (view && !view->isHidden()) {
        view->setHidden(true);
        coveredViews().push_back(view);
    }
}

void uncover(const std::shared_ptr<View>& view) {
    auto& covered = coveredViews();
    // Dropping the dead entries first also keeps a null `view` from matching one of them, as an
    // expired weak pointer locks to null too.
    std::erase_if(covered, [](const auto& weak) { return weak.expired(); });
    const auto it = std::find_if(covered.begin(), covered.end(), [&](const auto& weak) { return weak.lock() == view; });
    if (it != covered.end()) {
        covered.erase(it);
        view->setHidden(false);
    }
}

// Runs a slide's end once, whether the animation ends it or a new request completes it first.
void finishSlide(const std::shared_ptr<Slide>& slide) {
    // The slide leaves the list before any callback runs, so a request made from a callback does
    // not find it there again.
    std::erase_if(slides(), [&](const auto& weak) { return weak.expired() || weak.lock() == slide; });
    // Taken out before the animation is removed: if that removal or a later animation end calls
    // back into this function, the check below returns, and touches are not switched on twice.
    auto complete = std::move(slide->complete);
    if (!complete) {
        return;
    }
    if (const auto view = slide->moving.lock(); view && slide->animated) {
        view->layer()->removeAnimation("position");
    }
    complete();
    if (slide->animated) {
        Application::sharedInstance().endIgnoringInteractionEvents();
    }
    // Last of all, with the links updated and touches back on, so the caller may present or
    // dismiss again from here.
    if (auto completion = std::move(slide->completion)) {
        completion();
    }
}

// Ends the slide at once, or moves `view` to `to` first (touches ignored meanwhile).
void runSlide(const std::shared_ptr<Slide>& slide, const std::shared_ptr<View>& view, const gfx::Rect& to) {
    // `view` may be null on this path, as when a dismissed screen never loaded its view. It is
    // used only below.
    if (!slide->animated) {
        finishSlide(slide);
        return;
    }
    slide->moving = view;
    Application::sharedInstance().beginIgnoringInteractionEvents();
    // The completion's copy of `slide` is what keeps the record alive while the animation runs.
    // The record holds the view weakly, so the two form no ownership ring.
    View::animate(
        ModalPresentation::kDuration, 0, AnimationOptionCurveEaseInOut, [&] { view->setFrame(to); },
        [slide](bool) { finishSlide(slide); });
}

void completeAllSlides() {
    // A completion may start another slide: take them one by one.
    while (!slides().empty()) {
        // The list is read afresh on each turn and the entry is erased before it is finished, so
        // the loop advances past expired entries too. A slide started by a completion is appended
        // and ended in the same loop.
        auto slide = slides().front().lock();
        slides().erase(slides().begin());
        if (slide) {
            finishSlide(slide);
        }
    }
}

// Gives null for a controller that no shared_ptr owns, because weak_from_this() is then empty.
// host() passes that null on, and its callers check for it.
std::shared_ptr<ViewController> shared(const ViewController& controller) {
    return std::static_pointer_cast<ViewController>(
        std::const_pointer_cast<Responder>(controller.weak_from_this().lock()));
}

// The part of `window` below the status bar, in the window's coordinates.
gfx::Rect areaBelowStatusBar(const Window& window) {
    gfx::Rect area = gfx::Screen::bounds();
    const gfx::Rect bar = Application::sharedInstance().statusBarFrame();
    if (!bar.isEmpty()) {
        // On a screen 320 by 480 with a bar ending at 20, this gives y 20 and height 460.
        area = {area.x(), bar.maxY(), area.width(), area.height() - bar.maxY()};
    }
    area = window.convertRectFromWindow(area, nullptr).intersection(window.bounds());
    // When the window and the area do not meet, the whole window is used instead of a null
    // rectangle.
    return area.isNull() ? window.bounds() : area;
}

bool inWindow(const ViewController& controller) {
    // isViewLoaded() is asked first, so that this check does not request the view of a screen that
    // has none yet.
    return controller.isViewLoaded() && const_cast<ViewController&>(controller).view()->window();
}

} // namespace

std::shared_ptr<ViewController> ModalPresentation::host(const ViewController& controller) {
    auto top = shared(controller);
    while (top && top->parentViewController()) {
        top = top->parentViewController();
    }
    return top;
}

std::shared_ptr<ViewController> ModalPresentation::presentedViewController(const ViewController& controller) {
    const auto h = host(controller);
    return h ? h->presentedViewController() : nullptr;
}

// Hosts are compared, so a screen inside a container counts as its outermost container. During a
// dismissal the middle screens of the chain count as well.
bool ModalPresentation::isTransitioning(const ViewController& controller) {
    const auto h = host(controller);
    for (const auto& slide : slides()) {
        const auto s = slide.lock();
        if (!s) {
            continue;
        }
        if (s->host.lock() == h) {
            return true;
        }
        for (const auto& p : s->presented) {
            if (p.lock() == h) {
                return true;
            }
        }
    }
    return false;
}

bool ModalPresentation::present(ViewController& presenting, std::shared_ptr<ViewController> presented, bool animated,
                                std::function<void()> completion) {
    base::assertMainThread();
    // Before the checks, because a running dismissal clears its links only at its end. Checked
    // earlier, the host would still seem to present the old screen and the request would be
    // refused.
    completeAllSlides();
    const auto h = host(presenting);
    const auto refuse = [](std::string_view why) {
        base::log(base::LogLevel::Warning, std::string("modal presentation refused: ") + std::string(why));
        return false;
    };
    if (!h || !presented || presented == h) {
        return refuse("nothing to present");
    }
    if (presented->parentViewController() || presented->presentingViewController() ||
        presented->presentedViewController()) {
        return refuse("the screen is in a container or a presentation already");
    }
    if (h->presentedViewController()) {
        return refuse("the screen presents another one already");
    }
    if (!inWindow(*h)) {
        return refuse("the presenting screen is not in a window");
    }
    const auto window = h->view()->window();
    const gfx::Rect area = areaBelowStatusBar(*window);

    // Nothing about the two screens has been changed up to here, so each refusal above leaves them
    // as they were.
    h->setPresentedViewController(presented);
    // As in a push: the leaving side hears first.
    h->beginAppearanceTransition(false, animated);
    presented->beginAppearanceTransition(true, animated);
    const auto& view = presented->view();
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view->setFrame(area);
    window->addSubview(view);

    // The slide's end holds the screens weakly: the animation that runs it hangs on their views.
    auto slide = std::make_shared<Slide>();
    slides().push_back(slide);
    slide->host = h;
    slide->presented = {presented};
    slide->animated = animated;
    slide->completion = std::move(completion);
    slide->complete = [weakHost = std::weak_ptr<ViewController>(h),
                       weakPresented = std::weak_ptr<ViewController>(presented)] {
        const auto host = weakHost.lock();
        const auto shown = weakPresented.lock();
        if (host) {
            if (host->isViewLoaded()) {
                // Hidden only at the end, so the host stays in sight behind the arriving view
                // while it slides.
                cover(host->view());
            }
            host->endAppearanceTransition();
        }
        if (shown) {
            shown->endAppearanceTransition();
        }
    };
    if (animated) {
        // Only the start moves: with a window 480 high the view goes from y 480 to the area's y,
        // its size unchanged.
        view->setFrame({area.x(), window->bounds().maxY(), area.width(), area.height()});
    }
    runSlide(slide, view, area);
    return true;
}

bool ModalPresentation::dismiss(ViewController& controller, bool animated, std::function<void()> completion) {
    base::assertMainThread();
    completeAllSlides();
    auto presenter = host(controller);
    // A host that presents nothing may itself be the presented screen, so the search steps down to
    // its presenter. If A presents B and B presents C, dismissing from A removes B and C, while
    // dismissing from B or from C removes only C.
    if (presenter && !presenter->presentedViewController()) {
        presenter = presenter->presentingViewController();
    }
    if (!presenter || !presenter->presentedViewController()) {
        return false;
    }
    // Everything above the presenter, bottom first; only the top one slides.
    std::vector<std::shared_ptr<ViewController>> chain;
    for (auto p = presenter->presentedViewController(); p; p = p->presentedViewController()) {
        chain.push_back(p);
    }
    const auto top = chain.back();
    const auto topView = top->isViewLoaded() ? top->view() : nullptr;
    const auto window = topView ? topView->window() : nullptr;
    // Without a window there is nothing to slide in, so the dismissal ends within this call.
    animated = animated && window;

    // Only the top screen is told, since those beneath it heard that they disappear when they were
    // covered.
    top->beginAppearanceTransition(false, animated);
    // Kept for the slide's end, so the presenter gets its closing appearance call exactly when it
    // got the opening one, even if its window changes meanwhile.
    const bool presenterReturns = presenter->isViewLoaded() && presenter->view()->window();
    if (presenterReturns) {
        // Shown before the slide starts, so that it is there behind the view moving away.
        uncover(presenter->view());
        presenter->beginAppearanceTransition(true, animated);
    }
    // The middle views go at once, leaving the top one to slide off the presenter. Each is
    // uncovered first, or it would still be hidden when shown again.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        if (chain[i]->isViewLoaded()) {
            uncover(chain[i]->view());
            chain[i]->view()->removeFromSuperview();
        }
    }

    auto slide = std::make_shared<Slide>();
    slides().push_back(slide);
    slide->host = presenter;
    std::vector<std::weak_ptr<ViewController>> weakChain(chain.begin(), chain.end());
    slide->presented = weakChain;
    slide->animated = animated;
    slide->completion = std::move(completion);
    slide->complete = [weakPresenter = std::weak_ptr<ViewController>(presenter), weakChain, presenterReturns] {
        const auto presenter = weakPresenter.lock();
        const auto top = weakChain.back().lock();
        if (top) {
            if (top->isViewLoaded()) {
                const auto& topView = top->view();
                uncover(topView);
                topView->removeFromSuperview();
            }
            top->endAppearanceTransition();
        }
        if (presenter && presenterReturns) {
            presenter->endAppearanceTransition();
        }
        // Links are cleared from the top down and after the did-calls, so
        // presentedViewController() still answers during the slide and inside those calls.
        for (auto it = weakChain.rbegin(); it != weakChain.rend(); ++it) {
            if (auto vc = it->lock()) {
                vc->setPresentedViewController(nullptr);
            }
        }
        if (presenter) {
            presenter->setPresentedViewController(nullptr);
        }
    };
    // Same size and x, moved just under the window's bottom edge. The empty rectangle goes only
    // with a slide that is not animated, where runSlide does not read it.
    const gfx::Rect below = topView && window ? gfx::Rect(topView->frame().x(), window->bounds().maxY(),
                                                          topView->frame().width(), topView->frame().height())
                                              : gfx::Rect();
    runSlide(slide, topView, below);
    return true;
}

} // namespace ui
