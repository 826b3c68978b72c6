/*
 * Turns URLs or screen names into screens and places them on one of several navigation
 * controllers. A URL becomes a KNControllerInitInfo through parseInitInfoWithURL, the factory
 * makes the screen from it, and the root, the active content or the talk list takes it. No state
 * is held here: the root is read from the application delegate and the main container is looked up
 * on it each time. Modals are generally closed before a push, since a screen pushed beneath one
 * would stay covered.
 */
#include "KNClasses/Floors/Main/KNNavigation.h"

#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavURLUtil.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/UIViewKNNavigation.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"

namespace {

// Asks first whether something is presented, so it can be called on a missing controller or one
// without a modal.
void dismissPresented(const std::shared_ptr<ui::ViewController>& host, bool animated) {
    if (host && host->presentedViewController()) {
        host->dismissModalViewControllerAnimated(animated);
    }
}

// Null stands for a URL without a query. The result can refer into info, which must outlive it.
const base::Value& firstParam(const KNControllerInitInfo& info) {
    return info.params().empty() ? base::Value::null() : info.params().front();
}

} // namespace

// --- The root

std::shared_ptr<ui::NavigationController> KNNavigation::appRootNavController() {
    const auto delegate = KSAppDelegate::sharedInstance();
    if (!delegate) {
        return nullptr;
    }
    if (auto root = delegate->rootNavViewController()) {
        return root;
    }
    // Made on first need and stored in the delegate, so later calls get this same controller.
    auto root = KNNavigationController::createWithCustomRoot(KNMainScreenKinds::makeBlankScreen());
    root->setNavigationBarHidden(true, false);
    delegate->setRootNavViewController(root);
    return root;
}

// Only looks and makes nothing: without a root the answer is null, whereas appRootNavController
// would create one.
std::shared_ptr<KNMainViewController> KNNavigation::mainViewController() {
    const auto delegate = KSAppDelegate::sharedInstance();
    const auto root = delegate ? delegate->rootNavViewController() : nullptr;
    return root ? root->viewControllerOfType<KNMainViewController>() : nullptr;
}

namespace {

// Replaces the whole stack. A missing screen leaves the stack as it was instead of emptying it.
void makeOnlyScreen(const std::shared_ptr<ui::NavigationController>& root, std::shared_ptr<ui::ViewController> screen,
                    bool animated) {
    if (!root || !screen) {
        return;
    }
    // KNNavigationController has its own way of clearing the stack; any other kind gets a new list
    // of one screen.
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(root)) {
        navigation->pushViewControllerWithClearAll(std::move(screen), animated);
    } else {
        root->setViewControllers({std::move(screen)}, animated);
    }
}

} // namespace

void KNNavigation::openRootWithMainController(const std::vector<std::string>& urls) {
    if (urls.empty()) {
        return;
    }
    const auto root = appRootNavController();
    if (!root) {
        return;
    }
    makeOnlyScreen(root, KNMainViewController::create(parseInitInfoWithURL(urls.front())), false);
    // The container has to be on the root by now, because showSubControllers finds the active
    // content through it. With three URLs the first names the main content and the other two are
    // opened in order.
    if (urls.size() > 1) {
        showSubControllers(std::span(urls).subspan(1), !isPushURL(urls.front()));
    }
}

void KNNavigation::openRootWithOutMainController(const std::vector<std::string>& urls) {
    // Asked for before the check for URLs, because the call creates the root as a side effect and
    // that is wanted even for an empty list.
    const auto root = appRootNavController();
    if (urls.empty()) {
        return;
    }
    makeOnlyScreen(root, KNControllerFactory::createControllerWithInfo(parseInitInfoWithURL(urls.front())), false);
}

void KNNavigation::pushWithOutMainController(const std::optional<std::string>& url) {
    if (!url) {
        return;
    }
    const auto screen = KNControllerFactory::createControllerWithInfo(parseInitInfoWithURL(*url));
    const auto root = appRootNavController();
    if (!root || !screen) {
        return;
    }
    // Whatever lies above the root's first screen goes, so the new screen ends up directly on top
    // of that one.
    root->popToRootViewControllerAnimated(false);
    root->pushViewController(screen, false);
}

std::shared_ptr<KNMainViewController> KNNavigation::enterMainViewController() {
    // An existing container is returned as it is, with its content and stacks untouched. A new one
    // replaces everything on the root.
    const auto root = appRootNavController();
    if (auto existing = mainViewController()) {
        return existing;
    }
    auto container = KNMainViewController::create(KNControllerInitInfo::defaultControllerInitInfo());
    makeOnlyScreen(root, container, true);
    return container;
}

// --- Main content and pushes

bool KNNavigation::isPushURL(std::string_view url) {
    // A text that doesn't parse counts as an ordinary opening, not as a push.
    const auto parts = KNNavURLUtil::parse(url);
    return parts && parts->host == KNNavURLUtil::kPushHost;
}

void KNNavigation::pushFromMainViewController(const std::vector<std::string>& urls) {
    const auto container = mainViewController();
    if (!container || urls.empty()) {
        return;
    }
    dismissAllPresentModal(false);
    const KNControllerInitInfo info = parseInitInfoWithURL(urls.front());
    // Compared before the container gets the new info, as afterwards both names could be the same.
    const bool same = info.classURL() == container->controllerInitInfo().classURL();
    container->pushViewControllerWithInitInfo(info);
    const bool pushed = isPushURL(urls.front());
    // A push for the content already shown reuses it: the stack is wound back to its first screen,
    // which then gets the new parameters.
    if (same && pushed) {
        const auto& content = container->activeContentViewController();
        if (content) {
            content->popToRootViewControllerAnimated(false);
        }
        // With further URLs the first screen is about to be covered, so it is refreshed only when
        // it is the target itself.
        if (urls.size() == 1) {
            const auto root = container->activeContentRootViewController();
            // A first screen without the delegate interface is left as it is.
            if (auto* screen = dynamic_cast<KNNavigationViewControllerDelegate*>(root.get())) {
                screen->refreshWithParams(firstParam(info));
            }
        }
    }
    if (urls.size() > 1) {
        showSubControllers(std::span(urls).subspan(1), !pushed);
    }
}

void KNNavigation::showSubControllers(std::span<const std::string> urls, bool animated) {
    // A URL that gives no screen is skipped and the remaining ones are still opened.
    for (const std::string& url : urls) {
        const KNControllerInitInfo info = parseInitInfoWithURL(url);
        const auto screen = KNControllerFactory::createControllerWithInfo(info);
        if (!screen) {
            continue;
        }
        if (isNeedPresentModal(info.classURL())) {
            const auto root = appRootNavController();
            if (!root) {
                continue;
            }
            std::shared_ptr<ui::ViewController> presented = screen;
            // A screen that has no navigation controller yet is wrapped in one, so that it can
            // push further screens while presented.
            if (!screen->navigationController()) {
                presented = KNNavigationController::create(screen);
            }
            root->presentModalViewController(presented, animated);
        } else if (const auto content = navigationControllerForLeftNav()) {
            content->pushViewController(screen, animated);
        }
    }
}

// The whole name must match, including case: "webview" would be pushed and not presented.
bool KNNavigation::isNeedPresentModal(std::string_view path) {
    return path == "photo" || path == "webView";
}

KNNavigation::ScreenPtr KNNavigation::createScreen(const std::string& path, const base::Value& params) {
    base::Array arguments;
    // Null parameters mean an empty argument list, not a list holding one null.
    if (!params.isNull()) {
        arguments.push_back(params);
    }
    return KNControllerFactory::createControllerWithInfo(
        KNControllerInitInfo::controllerInitInfoWithClassURL(path, std::string(KNControllerInitInfo::kInitWithParams),
                                                             std::move(arguments), KNControllerInitInfo::kModeNew));
}

// Follows what the user is looking at: the talk list when it is showing, otherwise the active
// content. Modals are closed even when that target turns out to be missing.
void KNNavigation::pushFromNavWithPath(const std::string& path, const base::Value& params) {
    const auto container = mainViewController();
    if (!container) {
        return;
    }
    std::shared_ptr<ui::NavigationController> target = container->activeContentViewController();
    if (container->mainViewStatus() == KNMainViewController::kStatusTalkList) {
        target = container->talkListController();
    }
    dismissAllPresentModal(false);
    if (!target) {
        return;
    }
    if (path == kChatDialogueName) {
        // One conversation screen at a time: the first one on the stack goes, with what lies above it.
        for (const auto& screen : target->viewControllers()) {
            if (KNControllerFactory::isKindOfClass(screen.get(), kChatDialogueClass)) {
                // The copy keeps the screen alive while the pops change the stack, and the break
                // leaves the loop before the changed stack is read again. With list, chat, profile
                // on the stack, the first pop leaves list, chat and the second leaves list; the
                // new chat then goes on top of that.
                const auto found = screen;
                target->popToViewController(found, false);
                target->popViewControllerAnimated(false);
                break;
            }
        }
    }
    if (const auto screen = createScreen(path, params)) {
        target->pushViewController(screen, true);
    }
}

void KNNavigation::pushFromIMNavWithPath(const std::string& path, const base::Value& params) {
    const auto container = mainViewController();
    if (container) {
        pushFromNavigation(container->talkListController(), path, params);
    }
}

void KNNavigation::pushFromNavigation(const std::shared_ptr<ui::NavigationController>& navigation,
                                      const std::string& path, const base::Value& params) {
    dismissAllPresentModal(false);
    if (!navigation) {
        return;
    }
    // Looks at the top screen alone, unlike pushFromNavWithPath: a conversation lying deeper in
    // the stack stays where it is.
    if (path == kChatDialogueName &&
        KNControllerFactory::isKindOfClass(navigation->topViewController().get(), kChatDialogueClass)) {
        navigation->popViewControllerAnimated(false);
    }
    if (const auto screen = createScreen(path, params)) {
        navigation->pushViewController(screen, true);
    }
}

// Goes on the root controller, so the screen covers the whole main container and not just its
// content or talk list.
void KNNavigation::pushFromRootViewController(const std::string& path, const base::Value& params, bool animated) {
    const auto root = appRootNavController();
    const auto screen = createScreen(path, params);
    if (root && screen) {
        root->pushViewController(screen, animated);
    }
}

void KNNavigation::pushOn(const std::shared_ptr<ui::NavigationController>& navigation, const std::string& path,
                          const base::Value& params) {
    // Checked before the modals are closed, so a call without a target changes nothing on screen.
    if (!navigation) {
        return;
    }
    dismissAllPresentModal(false);
    if (const auto screen = createScreen(path, params)) {
        navigation->pushViewController(screen, true);
    }
}

void KNNavigation::pushOn(const std::shared_ptr<ui::NavigationController>& navigation, const ScreenPtr& screen) {
    // Both are checked first for the same reason: the modals stay open if there is nothing to push
    // or nowhere to push it.
    if (!screen || !navigation) {
        return;
    }
    dismissAllPresentModal(false);
    navigation->pushViewController(screen, true);
}

void KNNavigation::pushPath(const std::string& path, const base::Value& params, const ui::View& source) {
    // The controller is looked up before pushOn closes any modal, while the source still has its
    // place on screen.
    pushOn(navigationControllerForSource(source), path, params);
}

void KNNavigation::pushPath(const std::string& path, const base::Value& params, const ui::ViewController& source) {
    pushOn(navigationControllerForSource(source), path, params);
}

void KNNavigation::pushViewController(const ScreenPtr& screen, const ui::View& source) {
    pushOn(navigationControllerForSource(source), screen);
}

void KNNavigation::pushViewController(const ScreenPtr& screen, const ui::ViewController& source) {
    pushOn(navigationControllerForSource(source), screen);
}

std::shared_ptr<ui::NavigationController> KNNavigation::navigationControllerForSource(const ui::View& source) {
    return UIViewKNNavigation::navigationController(source);
}

std::shared_ptr<ui::NavigationController>
KNNavigation::navigationControllerForSource(const ui::ViewController& source) {
    // A navigation controller passed as the source is itself the target; asking for its
    // navigationController would give the one around it, if any. The cast is needed because the
    // result is a pointer to a non-const controller.
    if (const auto* navigation = dynamic_cast<const ui::NavigationController*>(&source)) {
        return std::static_pointer_cast<ui::NavigationController>(
            const_cast<ui::NavigationController*>(navigation)->sharedFromThis());
    }
    return source.navigationController();
}

std::shared_ptr<KNNavigationController> KNNavigation::navigationControllerForLeftNav() {
    const auto container = mainViewController();
    return container ? container->activeContentViewController() : nullptr;
}

// Works from the outside in: the root's modal, then those the delegate tracks, then those
// presented by the container's content and talk list.
void KNNavigation::dismissAllPresentModal(bool animated) {
    const auto delegate = KSAppDelegate::sharedInstance();
    if (delegate) {
        // Read from the delegate directly, since appRootNavController would create a root just to
        // find no modal on it.
        dismissPresented(delegate->rootNavViewController(), animated);
        if (const auto top = delegate->currentModelViewContrller()) {
            // The picker presents the camera or the album over itself: that goes first.
            if (KNControllerFactory::isKindOfClass(top.get(), kImagePickerClass)) {
                dismissPresented(top, animated);
            }
            delegate->dismissAllModelViewControllersWithAnimation(0);
        }
    }
    // These two controllers can present modals of their own, so each is asked separately.
    if (const auto container = mainViewController()) {
        dismissPresented(container->activeContentViewController(), animated);
        dismissPresented(container->talkListController(), animated);
    }
}

// --- Parts of the container

void KNNavigation::showMainController() {
    const auto container = mainViewController();
    if (!container) {
        return;
    }
    dismissAllPresentModal(false);
    // From the catalog the content only has to be revealed. In the other states the talk list is
    // first wound back to its first screen, so no open conversation is left on it.
    if (container->mainViewStatus() == KNMainViewController::kStatusCatalog) {
        container->revealContentView(false);
    } else {
        if (const auto& talkList = container->talkListController()) {
            talkList->popToRootViewControllerAnimated(false);
        }
        container->changeActiveContentViewPosition();
    }
}

void KNNavigation::showIMNavigatorAnimated(bool animated) {
    const auto container = mainViewController();
    if (!container) {
        return;
    }
    dismissAllPresentModal(animated);
    const auto& talkList = container->talkListController();
    // When the talk list is already showing, the container's position isn't switched; the list
    // just goes back to its first screen.
    if (container->mainViewStatus() == KNMainViewController::kStatusTalkList && talkList) {
        // More than one screen means a conversation or the like is open above the list, and the
        // container has to restore its content view before the pop.
        if (talkList->viewControllers().size() > 1) {
            container->restoreContentViewFromLeft();
        }
        talkList->popToRootViewControllerAnimated(animated);
    } else {
        container->changeActiveContentViewPosition();
    }
}

void KNNavigation::showIMNavigatorWithTargetId(std::string_view targetId, std::string_view chatType) {
    // chatType serves for this check alone; the target id is what gets compared below.
    if (targetId.empty() || chatType.empty()) {
        return;
    }
    const auto container = mainViewController();
    if (!container) {
        return;
    }
    dismissAllPresentModal(false);
    const auto& talkList = container->talkListController();
    if (container->mainViewStatus() == KNMainViewController::kStatusTalkList && talkList) {
        const auto screenKinds = KNMainScreenKinds::get();
        // The conversation asked for is already open, so its stack is left alone. Modals above it
        // have been closed by then.
        if (targetId == screenKinds->currentChatTargetId()) {
            return;
        }
        const auto& stack = talkList->viewControllers();
        // The list's first screen is switched to its sessions before the pop uncovers it.
        if (!stack.empty() && !screenKinds->isShowSessionList(*stack.front())) {
            screenKinds->showSessionList(*stack.front());
        }
        talkList->popToRootViewControllerAnimated(false);
    } else {
        container->changeActiveContentViewPosition();
    }
}

void KNNavigation::showNotifyController(const base::Value& params) {
    const auto container = mainViewController();
    const auto content = container ? container->activeContentViewController() : nullptr;
    if (!content) {
        return;
    }
    // content was taken before this call, so the steps below work on the controller that was
    // active at the start.
    showMainController();
    const auto top = content->topViewController();
    // With the notifications already on top no second screen is made: parameters refresh it, and
    // null parameters leave it as it is.
    if (KNControllerFactory::isKindOfClass(top.get(), kMessageNotifyClass)) {
        if (!params.isNull()) {
            if (auto* screen = dynamic_cast<KNNavigationViewControllerDelegate*>(top.get())) {
                screen->refreshWithParams(params);
            }
        }
        return;
    }
    content->popToRootViewControllerAnimated(false);
    const KNControllerClass* notifyClass = KNControllerFactory::classNamed(kMessageNotifyClass);
    if (!notifyClass) {
        return;
    }
    // Without parameters the class's plain maker is used, which may be unset; with them the screen
    // is made through initWithParams: and the dictionary as its one argument.
    ScreenPtr screen =
        params.isNull()
            ? (notifyClass->make ? notifyClass->make() : nullptr)
            : KNControllerFactory::invoke(*notifyClass, KNControllerInitInfo::kInitWithParams, base::Array{params});
    if (screen) {
        content->pushViewController(screen, true);
    }
}

void KNNavigation::showLoginGuideAndLogin() {
    // Both screens are made before any modal is closed or the stack replaced.
    const auto guide = KNControllerFactory::createControllerWithPath("loginGuide");
    const auto login = KNControllerFactory::createControllerWithPath("login");
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->dismissAllModelViewControllersWithAnimation(0);
    }
    const auto root = appRootNavController();
    if (!root) {
        return;
    }
    dismissPresented(root, false);
    // This removes the main container from the root, so mainViewController finds none until a new
    // one is opened.
    makeOnlyScreen(root, guide, false);
    if (login) {
        root->pushViewController(login, true);
    }
}

// --- Pieces

KNControllerInitInfo KNNavigation::parseInitInfoWithURL(std::string_view url) {
    std::string name;
    if (const auto components = KNNavURLUtil::allSeparatePath(url); components && !components->empty()) {
        name = components->front();
    }
    base::Array params;
    if (const auto parts = KNNavURLUtil::parse(url); parts && parts->query) {
        if (auto query = KNNavURLUtil::queryDictionaryFromQueryString(*parts->query)) {
            params.push_back(base::Value(std::move(*query)));
        }
    }
    return KNControllerInitInfo::controllerInitInfoWithClassURL(
        std::move(name), std::string(KNControllerInitInfo::kInitWithParams), std::move(params));
}
