/*
 * Drives an application's life on the main thread: the host launches it, moves it between active,
 * inactive and background, and feeds it touches, shakes, URLs and notifications. State changes go
 * through base::Lifecycle, with the delegate called around them. A touch is bound to the view hit
 * when its finger goes down, and changed touches go out as one event to the windows concerned.
 * Windows are held as raw pointers, so addWindow() and removeWindow() must keep step with their
 * lifetimes. Arriving pushes and due local notifications reach the delegate while the application
 * is active and are otherwise handed to the device layer.
 */
#include "platform/ui/Application.h"

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
#include "platform/device/LocalNotificationCenter.h"
#include "platform/device/PushService.h"
#include "platform/device/SystemIndicators.h"
#include "platform/device/UrlOpener.h"
#include "platform/gfx/HalvedCopies.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/AlertWindow.h"
#include "platform/ui/AnimationScheduler.h"
#include "platform/ui/Event.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/ViewAnimationGroup.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

double now() {
    return base::Clock::currentMonotonic();
}

base::Lifecycle& lifecycle() {
    return base::Lifecycle::sharedInstance();
}

// Views between the touched view and its window, nearest first, with their recognisers.
std::vector<std::shared_ptr<GestureRecognizer>> recognizersFor(const std::shared_ptr<View>& view) {
    std::vector<std::shared_ptr<GestureRecognizer>> all;
    for (auto v = view; v; v = v->superview()) {
        const auto& own = v->gestureRecognizers();
        all.insert(all.end(), own.begin(), own.end());
    }
    return all;
}

} // namespace

// The shared instance is never destroyed, so the posted and delayed calls that capture `this`
// cannot outlive it.
Application& Application::sharedInstance() {
    static base::NoDestructor<Application> instance;
    static const base::ResetRegistry::Registration reset("ui::Application", [] { sharedInstance().resetForTesting(); });
    return *instance;
}

Application::Application() = default;

// ===== Host side

bool Application::launch(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options) {
    sequence_.check();
    base::assertMainThread();
    // A second launch is refused before its delegate is taken. The flag is set ahead of the
    // delegate's callbacks, so a launch() made from inside didFinishLaunching returns false too.
    if (launched_) {
        return false;
    }
    launched_ = true;
    delegate_ = std::move(delegate);
    // Pushes arrive on the push service's threads and are taken in on the main loop.
    device::PushService::setDeliveryObserver(
        [this] { base::RunLoop::main().post([this] { deliverRemoteNotifications(); }); });
    // A missing delegate counts as acceptance. A refusal only keeps the launch URL from being
    // passed to openURL(); the application becomes active and launch() returns true either way.
    const bool accepted = !delegate_ || delegate_->didFinishLaunching(*this, options);
    if (accepted && options.url && delegate_) {
        delegate_->openURL(*this, *options.url, options.sourceApplication.value_or(std::string()));
    }
    becomeActive();
    return true;
}

void Application::run(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options) {
    sequence_.check();
    // The result is ignored: the loop is run even when the application had been launched before.
    launch(std::move(delegate), options);
    base::RunLoop::main().run();
}

// "Will" changes reach the delegate before the notice goes out (and while the old state holds); "did"
// changes reach it after the notice, in the new state.
bool Application::resignActive() {
    sequence_.check();
    base::assertMainThread();
    if (lifecycle().state() != base::ApplicationState::Active || lifecycle().isTerminated()) {
        return false;
    }
    // Views get their cancellations while the application is still active and before the delegate
    // hears of the change. The state check above keeps a repeated call from notifying twice.
    cancelAllTouches();
    if (delegate_) {
        delegate_->willResignActive(*this);
    }
    return lifecycle().resignActive();
}

bool Application::becomeActive() {
    sequence_.check();
    base::assertMainThread();
    // From the background the change takes two steps, so the delegate hears willEnterForeground
    // and then didBecomeActive. From the inactive state only the second is sent, and a change that
    // Lifecycle refuses sends no didBecomeActive.
    if (lifecycle().state() == base::ApplicationState::Background) {
        enterForeground();
    }
    if (!lifecycle().becomeActive()) {
        return false;
    }
    if (delegate_) {
        delegate_->didBecomeActive(*this);
    }
    return true;
}

bool Application::enterBackground() {
    sequence_.check();
    base::assertMainThread();
    // An active application passes through inactive first, so the delegate gets willResignActive
    // before didEnterBackground.
    if (lifecycle().state() == base::ApplicationState::Active) {
        resignActive();
    }
    if (!lifecycle().enterBackground()) {
        return false;
    }
    // Set before the delegate is called, so that backgroundTimeRemaining() already counts down
    // inside didEnterBackground.
    backgroundSince_ = now();
    if (delegate_) {
        delegate_->didEnterBackground(*this);
    }
    scheduleBackgroundExpiry();
    return true;
}

bool Application::enterForeground() {
    sequence_.check();
    base::assertMainThread();
    if (lifecycle().state() != base::ApplicationState::Background || lifecycle().isTerminated()) {
        return false;
    }
    if (delegate_) {
        delegate_->willEnterForeground(*this);
    }
    lifecycle().enterForeground();
    // Ends the countdown: backgroundTimeRemaining() is infinite again. Tasks still open stay in
    // backgroundTasks_, and a later stay in the background gives them a new, full period.
    backgroundSince_ = -1;
    backgroundExpiry_.cancel();
    return true;
}

void Application::terminate() {
    sequence_.check();
    base::assertMainThread();
    if (lifecycle().isTerminated()) {
        return;
    }
    // The delegate is called before the state turns terminated. After that a second terminate()
    // does nothing and beginBackgroundTask() gives out no more ids.
    if (delegate_) {
        delegate_->willTerminate(*this);
    }
    lifecycle().terminate();
}

void Application::receiveMemoryWarning() {
    sequence_.check();
    base::assertMainThread();
    if (lifecycle().isTerminated()) {
        return;
    }
    if (delegate_) {
        delegate_->didReceiveMemoryWarning(*this);
    }
    lifecycle().memoryWarning();
    // The graphics caches are dropped last, after the delegate and the lifecycle have had their
    // turn to let go of things.
    gfx::Bitmap::dropSpareStores();
    gfx::dropKeptCopies();
}

bool Application::receiveOpenURL(const std::string& url, const std::string& sourceApplication) {
    sequence_.check();
    base::assertMainThread();
    if (!delegate_) {
        return false;
    }
    // The delegate may give no answer at all; that counts as not having opened the URL.
    return delegate_->openURL(*this, url, sourceApplication).value_or(false);
}

void Application::receiveRemoteNotification(const base::Value& payload) {
    sequence_.check();
    base::assertMainThread();
    if (delegate_) {
        delegate_->didReceiveRemoteNotification(*this, payload);
    }
}

void Application::receiveLocalNotification(const device::LocalNotification& notification) {
    sequence_.check();
    base::assertMainThread();
    if (delegate_) {
        delegate_->didReceiveLocalNotification(*this, notification);
    }
}

// ===== Input

void Application::layoutWindows() {
    sequence_.check();
    // windows() returns a fresh list of owning pointers, so a layout that shows, hides or drops a
    // window does not disturb this loop.
    for (const auto& window : windows()) {
        window->layoutIfNeeded();
    }
}

// Works in two passes: the first takes out what belongs to the push banner, the second updates
// touches_ and gathers the touches to send. A finger stays in touches_ from Began until it ends or
// is cancelled, even when it has no view, so that its later changes are recognised and not
// reported as coming from an unknown finger.
void Application::injectTouches(const std::vector<TouchInput>& given) {
    base::assertMainThread();
    // The push banner takes a finger that goes down on it; lifted there, it opens the banner's push.
    std::vector<TouchInput> changes;
    for (const TouchInput& input : given) {
        // A finger that went down on the banner is swallowed whole: its moves are dropped here and
        // it does not enter touches_. An empty bannerFinger_ is equal to no finger.
        if (bannerFinger_ == input.finger) {
            if (input.phase == TouchPhase::Ended || input.phase == TouchPhase::Cancelled) {
                bannerFinger_.reset();
                // The banner is looked up again at the lift, so the push that opens is the one on
                // the banner at that moment, and a finger that has slid off the frame opens
                // nothing.
                const auto banner = pushBanner();
                if (input.phase == TouchPhase::Ended && banner && banner->frame.contains(input.location)) {
                    openShownRemoteNotification(banner->id);
                }
            }
            continue;
        }
        if (const auto banner = input.phase == TouchPhase::Began ? pushBanner() : std::nullopt;
            banner && banner->frame.contains(input.location)) {
            bannerFinger_ = input.finger;
            continue;
        }
        changes.push_back(input);
    }
    if (changes.empty()) {
        return;
    }
    // The hit tests below depend on the views' frames, so pending layout is settled first.
    layoutWindows();
    // One time is used for the whole batch, so fingers reported together carry the same timestamp.
    const double t = now();
    TouchSet changed;
    for (const TouchInput& input : changes) {
        auto found = touches_.find(input.finger);
        if (input.phase == TouchPhase::Began) {
            if (found != touches_.end()) {
                base::log(base::LogLevel::Warning,
                          "touch: finger " + std::to_string(input.finger) + " is already down");
                continue;
            }
            // With events ignored, or with nothing under the finger, the touch is still recorded
            // but has no view. It is then not sent, even if events are allowed again before the
            // finger lifts.
            std::shared_ptr<View> view = isIgnoringInteractionEvents() ? nullptr : hitTest(input.location);
            std::shared_ptr<Window> window = view ? view->window() : nullptr;
            if (view && window) {
                // Exclusive touch and single-touch views refuse a finger while another one is on them.
                for (const auto& [finger, other] : touches_) {
                    const auto otherView = other.touch->view();
                    if (!otherView || other.touch->window() != window) {
                        continue;
                    }
                    // Either side can refuse: the view already touched, if exclusive, or the new
                    // one. Only fingers in the same window count. The refused finger stays tracked
                    // without a view, so the rest of its movement is dropped as well.
                    if (otherView->isExclusiveTouch() || view->isExclusiveTouch() ||
                        (otherView == view && !view->isMultipleTouchEnabled())) {
                        view.reset();
                        break;
                    }
                }
            }
            // A tap counts up when the finger lands soon enough after the last lift and near
            // enough to the last landing point. Two landings within both limits count 1 and then
            // 2; one that comes too late or too far away starts again at 1. A negative time means
            // that there is no finished tap to count from.
            int tapCount = 1;
            const gfx::Point d = input.location - lastTap_.location;
            if (lastTap_.time >= 0 && t - lastTap_.time <= kMultiTapInterval &&
                std::hypot(d.x, d.y) <= kMultiTapDistance) {
                tapCount = lastTap_.count + 1;
            }
            // A touch keeps its location in window coordinates, so the screen point goes through
            // the inverse of the window's transform. Without a window the screen point is kept.
            const gfx::Point inWindow =
                window ? window->transformToScreen().inverted().apply(input.location) : input.location;
            auto touch = std::make_shared<Touch>(Touch::Private(), input.finger, view ? window : nullptr, view,
                                                 inWindow, t, tapCount);
            // The recognisers are gathered once, at the landing; later changes of this finger do
            // not gather them again.
            if (view) {
                touch->recognizers_ = recognizersFor(view);
            }
            touches_[input.finger] = Finger{touch};
            lastTap_.time = -1; // a new finger is down: the previous tap no longer counts up after it lifts
            lastTap_.location = input.location;
            lastTap_.count = tapCount;
            if (view) {
                changed.push_back(touch);
            }
            continue;
        }
        if (found == touches_.end()) {
            base::log(base::LogLevel::Warning, "touch: finger " + std::to_string(input.finger) + " is not down");
            continue;
        }
        if (input.phase == TouchPhase::Stationary) {
            continue; // a finger reported as still: nothing changed
        }
        const auto& touch = found->second.touch;
        touch->previousLocation_ = touch->location_;
        // The transform is read afresh at each change, so the location stays right when the window
        // has been moved or turned since the finger landed.
        if (const auto window = touch->window()) {
            touch->location_ = window->transformToScreen().inverted().apply(input.location);
        } else {
            touch->location_ = input.location;
        }
        touch->timestamp_ = t;
        touch->phase_ = input.phase;
        if (input.phase == TouchPhase::Ended) {
            // lastTap_.location is where the latest finger landed. A lift close to it finishes a
            // tap; a lift after a long drag leaves the time at -1, so the next landing counts as
            // 1.
            const gfx::Point d = input.location - lastTap_.location;
            if (std::hypot(d.x, d.y) <= kMultiTapDistance) {
                lastTap_.time = t;
            }
        }
        if (touch->view()) {
            changed.push_back(touch);
        }
    }
    // Called even when `changed` is empty, because it also forgets lifted fingers that have no
    // view.
    deliverTouchEvent(changed);
}

// Sends one event, holding all fingers that have a view, to each window with a changed touch.
// Callers set the new phases beforehand. With fingers 1 and 2 down and only 2 changed, the event
// holds both: 1 as Stationary and 2 in its new phase.
void Application::deliverTouchEvent(const TouchSet& changed) {
    sequence_.check();
    // Fingers that did not change in this event are stationary in it.
    TouchSet all;
    for (auto& [finger, f] : touches_) {
        if (!f.touch->view()) {
            continue;
        }
        if (std::find(changed.begin(), changed.end(), f.touch) == changed.end()) {
            f.touch->phase_ = TouchPhase::Stationary;
        }
        all.push_back(f.touch);
    }
    // Handlers see the fingers in the order of their numbers, whatever order touches_ keeps them
    // in.
    std::stable_sort(all.begin(), all.end(),
                     [](const TouchPtr& a, const TouchPtr& b) { return a->finger() < b->finger(); });
    // Lifted fingers are forgotten before delivery, so a handler that injects more input sees them gone.
    std::erase_if(touches_, [](const auto& entry) {
        const TouchPhase p = entry.second.touch->phase();
        return p == TouchPhase::Ended || p == TouchPhase::Cancelled;
    });
    if (changed.empty()) {
        return;
    }
    const Event event(EventType::Touches, EventSubtype::None, now(), all);
    // The target windows are collected and owned before the first is called, so a handler that
    // closes a window does not upset the loop. A window with several changed touches gets the
    // event once.
    std::vector<std::shared_ptr<Window>> targets;
    for (const auto& touch : changed) {
        auto window = touch->window();
        if (window && std::find(targets.begin(), targets.end(), window) == targets.end()) {
            targets.push_back(window);
        }
    }
    for (const auto& window : targets) {
        window->sendEvent(event);
    }
}

std::optional<int> Application::runningAnimationFramesPerSecond() const {
    // Only what can show: a spinner left turning in a hidden view or on a screen taken off the window would
    // otherwise keep the host drawing frames that never change.
    return AnimationScheduler::sharedInstance().framesPerSecondWhere(
        [this](const Layer& layer) { return canShow(layer); });
}

// Climbs from the layer to its root and gives up at the first hidden layer. The root counts only
// when it is the layer of a window in windows_ that is not hidden, so a tree that has been taken
// out of its window cannot show.
bool Application::canShow(const Layer& layer) const {
    const Layer* top = &layer;
    for (std::shared_ptr<Layer> up; !top->isHidden(); top = up.get()) {
        if (!(up = top->superlayer())) {
            return std::any_of(windows_.begin(), windows_.end(),
                               [top](const Window* window) { return !window->isHidden() && window->layer().get() == top; });
        }
    }
    return false;
}

void Application::cancelAllTouches() {
    sequence_.check();
    TouchSet changed;
    for (auto& [finger, f] : touches_) {
        f.touch->phase_ = TouchPhase::Cancelled;
        f.touch->timestamp_ = now();
        if (f.touch->view()) {
            changed.push_back(f.touch);
        }
    }
    deliverTouchEvent(changed);
    // Delivery has already dropped the cancelled fingers; this also removes those that a handler
    // put down meanwhile.
    touches_.clear();
}

void Application::injectShake() {
    sequence_.check();
    base::assertMainThread();
    const Event event(EventType::Motion, EventSubtype::MotionShake, now());
    // The shake goes to the first responder, else to the key window, else nowhere. Both calls get
    // the same event, and the owning pointer keeps the target alive if motionBegan() removes it
    // from the screen.
    std::shared_ptr<Responder> target = Responder::currentFirstResponder();
    if (!target) {
        target = keyWindow();
    }
    if (!target) {
        return;
    }
    target->motionBegan(EventSubtype::MotionShake, event);
    target->motionEnded(EventSubtype::MotionShake, event);
}

void Application::injectStatusBarTap() {
    sequence_.check();
    base::assertMainThread();
    const auto window = keyWindow();
    if (!window || isStatusBarHidden()) {
        return;
    }
    // Only a single visible candidate scrolls; with two or more nobody does.
    std::vector<std::shared_ptr<View>> candidates;
    // Walks the key window's tree with an explicit stack. A hidden or almost transparent view is
    // skipped together with its subviews, so a candidate inside a hidden parent does not count.
    std::vector<std::shared_ptr<View>> stack{window};
    while (!stack.empty()) {
        auto view = std::move(stack.back());
        stack.pop_back();
        if (view->isHidden() || view->alpha() < 0.01) {
            continue;
        }
        if (view->isScrollToTopCandidate()) {
            candidates.push_back(view);
        }
        for (const auto& sub : view->subviews()) {
            stack.push_back(sub);
        }
    }
    if (candidates.size() == 1) {
        candidates.front()->scrollToTopFromStatusBar();
    }
}

// Puts back the state kept here and that of the shared UI and device objects. Windows and fingers
// are dropped without resign or cancel messages. The counters for window order and task ids are
// not rewound here, so an id from before the reset does not match a new task.
void Application::resetForTesting() {
    sequence_.check();
    delegate_.reset();
    launched_ = false;
    windows_.clear();
    keyWindow_ = nullptr;
    touches_.clear();
    lastTap_ = {};
    ignoreDepth_ = 0;
    StatusBar::sharedInstance().resetForTesting();
    AlertWindow::resetForTesting();
    Keyboard::sharedInstance().resetForTesting();
    MenuController::sharedInstance().resetForTesting();
    Pasteboard::general().resetForTesting();
    idleTimerDisabled_ = false;
    showsPushBanner_ = true;
    pushBannerTitle_.clear();
    bannerFinger_.reset();
    backgroundTasks_.clear();
    backgroundSince_ = -1;
    backgroundExpiry_.cancel();
    localDelivery_.cancel();
    Responder::resetFirstResponder();
    ViewAnimationGroup::resetForTesting();
    Transaction::resetForTesting();
    AnimationScheduler::sharedInstance().reset();
    device::PushService::reset();
    device::LocalNotificationCenter::reset();
    device::UrlOpener::reset();
    device::SystemIndicators::reset();
}

// ===== Client side

base::ApplicationState Application::applicationState() const {
    return lifecycle().state();
}

// Lists the visible windows from back to front: by level, then by the stamp given when the window
// last became visible. Windows with levels 0, 1, 0 and stamps 5, 2, 3 come out in the stamp order
// 3, 5, 2. A window that no shared pointer owns is left out.
std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> live;
    for (Window* w : windows_) {
        if (w->isHidden()) {
            continue;
        }
        if (auto shared = std::static_pointer_cast<Window>(w->weak_from_this().lock())) {
            live.push_back(std::move(shared));
        }
    }
    std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
        if (a->windowLevel() != b->windowLevel()) {
            return a->windowLevel() < b->windowLevel();
        }
        return a->orderStamp() < b->orderStamp();
    });
    return live;
}

std::shared_ptr<Window> Application::keyWindow() const {
    // The result is also null when keyWindow_ is set but no shared pointer owns that window any
    // more.
    return keyWindow_ ? std::static_pointer_cast<Window>(keyWindow_->weak_from_this().lock()) : nullptr;
}

std::shared_ptr<View> Application::hitTest(gfx::Point screenPoint) const {
    const auto list = windows();
    // Goes from the front window to the back. The first window whose own hit test finds a view
    // wins; one that finds none lets the point through to the window behind it.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const auto& window = *it;
        const gfx::Point local = window->transformToScreen().inverted().apply(screenPoint);
        if (auto hit = window->hitTest(local, nullptr)) {
            return hit;
        }
    }
    return nullptr;
}

std::shared_ptr<Responder> Application::firstResponder() const {
    return Responder::currentFirstResponder();
}

void Application::addWindow(Window* window) {
    sequence_.check();
    Layer::noteChange();
    windows_.push_back(window);
}

void Application::removeWindow(Window* window) {
    sequence_.check();
    Layer::noteChange();
    std::erase(windows_, window);
    // The key role is cleared without the resign call and notice that setKeyWindow() sends, and no
    // other window takes it over.
    if (keyWindow_ == window) {
        keyWindow_ = nullptr;
    }
}

void Application::windowDidBecomeVisible(Window& window) {
    sequence_.check();
    // The rising stamp puts the window shown last in front of the others on its level, so hiding a
    // window and showing it again brings it forward.
    window.orderStamp_ = nextOrderStamp_++;
}

void Application::windowDidBecomeHidden(Window& window) {
    sequence_.check();
    // A hidden window loses the key role; nobody takes it until the client makes a window key.
    if (keyWindow_ == &window) {
        setKeyWindow(nullptr);
    }
    // Fingers on it are cancelled.
    TouchSet changed;
    for (auto& [finger, f] : touches_) {
        if (f.touch->window().get() == &window) {
            f.touch->phase_ = TouchPhase::Cancelled;
            changed.push_back(f.touch);
        }
    }
    deliverTouchEvent(changed);
}

void Application::setKeyWindow(Window* window) {
    sequence_.check();
    Window* old = keyWindow_;
    if (old == window) {
        return;
    }
    // Changed before the calls, so that the handlers of both windows already find the new key
    // window. The old window is told first; setting the same window again tells nobody.
    keyWindow_ = window;
    if (old) {
        old->resignKeyWindow();
        old->postNotice(kWindowDidResignKeyNotification);
    }
    if (window) {
        window->becomeKeyWindow();
        window->postNotice(kWindowDidBecomeKeyNotification);
    }
}

void Application::beginIgnoringInteractionEvents() {
    sequence_.check();
    ++ignoreDepth_;
}

void Application::endIgnoringInteractionEvents() {
    sequence_.check();
    // Calls nest: after two begins, one end leaves the depth at 1. A surplus end is ignored, so
    // the depth cannot fall below 0 and swallow a later begin.
    if (ignoreDepth_ > 0) {
        --ignoreDepth_;
    }
}

// The status bar's state lives in StatusBar, and the methods from here to statusBarFrame() forward
// to it. Each setter calls Layer::noteChange() first.
bool Application::isStatusBarHidden() const {
    return StatusBar::sharedInstance().isHidden();
}

void Application::setStatusBarHidden(bool hidden) {
    sequence_.check();
    Layer::noteChange();
    StatusBar::sharedInstance().setHidden(hidden);
}

void Application::setStatusBarHidden(bool hidden, StatusBarAnimation animation) {
    sequence_.check();
    Layer::noteChange();
    StatusBar::sharedInstance().setHidden(hidden, animation);
}

StatusBarStyle Application::statusBarStyle() const {
    return StatusBar::sharedInstance().style();
}

void Application::setStatusBarStyle(StatusBarStyle style) {
    sequence_.check();
    Layer::noteChange();
    StatusBar::sharedInstance().setStyle(style);
}

void Application::setStatusBarStyle(StatusBarStyle style, bool animated) {
    sequence_.check();
    Layer::noteChange();
    StatusBar::sharedInstance().setStyle(style, animated);
}

InterfaceOrientation Application::statusBarOrientation() const {
    return StatusBar::sharedInstance().orientation();
}

void Application::setStatusBarOrientation(InterfaceOrientation orientation, bool animated) {
    sequence_.check();
    Layer::noteChange();
    StatusBar::sharedInstance().setOrientation(orientation, animated);
}

gfx::Rect Application::statusBarFrame() const {
    return StatusBar::sharedInstance().frame();
}

int Application::applicationIconBadgeNumber() const {
    return device::SystemIndicators::iconBadgeNumber();
}

void Application::setApplicationIconBadgeNumber(int number) {
    sequence_.check();
    device::SystemIndicators::setIconBadgeNumber(number);
    // As on the phone, clearing the badge clears the application's notifications.
    if (number == 0) {
        device::PushService::clearShown();
    }
}

bool Application::isNetworkActivityIndicatorVisible() const {
    return device::SystemIndicators::networkActivityVisible();
}

void Application::setNetworkActivityIndicatorVisible(bool visible) {
    sequence_.check();
    device::SystemIndicators::setNetworkActivityVisible(visible);
}

// --- Background tasks

BackgroundTaskId Application::beginBackgroundTask(std::function<void()> expirationHandler) {
    sequence_.check();
    base::assertMainThread();
    if (lifecycle().isTerminated()) {
        return kInvalidBackgroundTask;
    }
    // An empty handler is accepted and simply skipped at expiry.
    const BackgroundTaskId id = nextBackgroundTask_++;
    backgroundTasks_[id] = std::move(expirationHandler);
    return id;
}

void Application::endBackgroundTask(BackgroundTaskId task) {
    sequence_.check();
    // The handler is dropped without being run. An unknown id is ignored, so a handler may end its
    // own task while expireBackgroundTasks() is running it.
    backgroundTasks_.erase(task);
}

double Application::backgroundTimeRemaining() const {
    if (lifecycle().state() != base::ApplicationState::Background || backgroundSince_ < 0) {
        return INFINITY;
    }
    // Counted from the entry into the background: entered at 100 and asked at 130, the answer is
    // kBackgroundTaskTime less 30. It stops at 0 once the time has run out.
    return std::max(0.0, backgroundSince_ + kBackgroundTaskTime - now());
}

void Application::scheduleBackgroundExpiry() {
    sequence_.check();
    backgroundExpiry_.cancel();
    // One deadline covers all tasks, whenever they were begun; a task begun late in the background
    // gets only what is left of the period.
    backgroundExpiry_ = base::RunLoop::main().performAfterDelay(
        kBackgroundTaskTime, [this] { expireBackgroundTasks(); }, base::RunLoopMode::Common);
}

void Application::expireBackgroundTasks() {
    sequence_.check();
    if (lifecycle().state() != base::ApplicationState::Background) {
        return;
    }
    // Each handler runs once; a handler normally ends its own task, and the task is gone afterwards either way.
    auto tasks = std::move(backgroundTasks_);
    // A moved-from map has no promised contents, so it is emptied explicitly. Tasks that a handler
    // begins go into this map and are not run by the loop below.
    backgroundTasks_.clear();
    for (auto& [id, handler] : tasks) {
        if (handler) {
            handler();
        }
    }
}

// --- Push and local notifications

void Application::registerForRemoteNotificationTypes(uint32_t types) {
    sequence_.check();
    base::assertMainThread();
    const device::PushService::Result result = device::PushService::registerForTypes(types);
    // The answer is posted, so the delegate hears it only after this method has returned. The
    // delegate is looked up when the post runs, so one that has gone by then is not called.
    base::RunLoop::main().post([this, result] {
        if (!delegate_) {
            return;
        }
        if (const auto* token = std::get_if<base::Bytes>(&result)) {
            delegate_->didRegisterForRemoteNotifications(*this, *token);
        } else {
            delegate_->didFailToRegisterForRemoteNotifications(*this, std::get<std::string>(result));
        }
    });
}

void Application::unregisterForRemoteNotifications() {
    sequence_.check();
    device::PushService::unregister();
}

uint32_t Application::enabledRemoteNotificationTypes() const {
    return device::PushService::enabledTypes();
}

void Application::deliverRemoteNotifications() {
    sequence_.check();
    // The state is checked for each payload, because a delegate's handler may change it between
    // two of them. What is not handed over is kept as shown, where pushBanner() can find it.
    for (auto& payload : device::PushService::takeDelivered()) {
        if (launched_ && lifecycle().state() == base::ApplicationState::Active) {
            receiveRemoteNotification(payload);
        } else {
            device::PushService::show(std::move(payload));
        }
    }
}

// Opens the push with the given id, or the newest one shown when no id is given. The delegate gets
// it between leaving the old state and becoming active: from the background after
// willEnterForeground, from the active state after willResignActive. If the push is no longer
// shown, the state is left alone.
bool Application::openShownRemoteNotification(std::optional<uint64_t> id) {
    base::assertMainThread();
    const auto payload = id ? device::PushService::takeShown(*id) : device::PushService::takeNewestShown();
    if (!payload) {
        return false;
    }
    if (lifecycle().state() == base::ApplicationState::Background) {
        enterForeground();
    } else {
        resignActive();
    }
    receiveRemoteNotification(*payload);
    becomeActive();
    return true;
}

// The alert may be a plain string or an object with a body. Both {"aps":{"alert":"Hi"}} and
// {"aps":{"alert":{"body":"Hi"}}} give "Hi"; an alert with neither gives an empty string.
std::string Application::alertOf(const base::Value& payload) {
    const base::Value& alert = payload["aps"]["alert"];
    if (const auto text = alert.asString()) {
        return std::string(*text);
    }
    return std::string(alert["body"].asString().value_or(""));
}

std::optional<Application::PushBanner> Application::pushBanner() const {
    if (!showsPushBanner_ || !launched_ || lifecycle().state() == base::ApplicationState::Active) {
        return std::nullopt;
    }
    const auto shown = device::PushService::shownEntries();
    if (shown.empty()) {
        return std::nullopt;
    }
    const gfx::Size screen = gfx::Screen::size();
    // The frame leaves 8 at each side, so a screen 320 wide gets a banner 304 wide. The last entry
    // shown supplies both the text and the id, so a tap opens the push whose text is displayed.
    return PushBanner{gfx::Rect(8, kStatusBarHeight + 4, screen.width - 16, 56), pushBannerTitle_,
                      alertOf(shown.back().payload), shown.back().id};
}

void Application::scheduleLocalNotification(const device::LocalNotification& notification) {
    sequence_.check();
    device::LocalNotificationCenter::schedule(notification);
    // The new notification may be due before the one waited for, so the wait is worked out again.
    scheduleLocalDelivery();
}

void Application::scheduleLocalDelivery() {
    sequence_.check();
    // There is at most one delivery call, aimed at the next fire date. With that date at 100 and
    // the clock at 97.5 the delay is 2.5; a date already past gives 0, which delivers from the run
    // loop and not from inside this call.
    localDelivery_.cancel();
    const auto next = device::LocalNotificationCenter::nextFireDate(base::Clock::currentNow());
    if (!next) {
        return;
    }
    localDelivery_ = base::RunLoop::main().performAfterDelay(
        std::max(0.0, *next - base::Clock::currentNow()), [this] { deliverDueLocalNotifications(); },
        base::RunLoopMode::Common);
}

void Application::deliverDueLocalNotifications() {
    sequence_.check();
    for (const auto& notification : device::LocalNotificationCenter::takeDue(base::Clock::currentNow())) {
        if (lifecycle().state() == base::ApplicationState::Active) {
            receiveLocalNotification(notification);
        } else {
            device::LocalNotificationCenter::shown(notification);
        }
    }
    // Rearmed whether or not anything was due, so a call that comes a little early waits again for
    // the rest.
    scheduleLocalDelivery();
}

void Application::presentLocalNotificationNow(const device::LocalNotification& notification) {
    sequence_.check();
    device::LocalNotificationCenter::presentNow(notification);
    // Outside the active state the delegate is not told. The waiting delivery call is not touched,
    // since nothing was scheduled for later.
    if (lifecycle().state() == base::ApplicationState::Active) {
        receiveLocalNotification(notification);
    }
}

void Application::cancelLocalNotification(const device::LocalNotification& notification) {
    sequence_.check();
    device::LocalNotificationCenter::cancel(notification);
    // The cancelled notification may be the one waited for, so the call is aimed anew or dropped.
    scheduleLocalDelivery();
}

void Application::cancelAllLocalNotifications() {
    sequence_.check();
    device::LocalNotificationCenter::cancelAll();
    // With nothing left to wait for, the call is cancelled without asking for a next date.
    localDelivery_.cancel();
}

std::vector<device::LocalNotification> Application::scheduledLocalNotifications() const {
    return device::LocalNotificationCenter::scheduled();
}

// --- URLs

bool Application::canOpenURL(const std::string& url) const {
    return device::UrlOpener::canOpen(url);
}

bool Application::openURL(const std::string& url) {
    sequence_.check();
    return device::UrlOpener::open(url);
}

} // namespace ui
