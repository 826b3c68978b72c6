/*
 * Answers whether certain screens are showing by reading the live controller stacks at each call;
 * nothing is cached. Two of the questions look at the stack of the main screen's active content,
 * the other two at the modal navigation controller held by the app delegate. Screens are matched
 * by class name through the factory, and a controller missing on the way gives false.
 */
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "platform/ui/NavigationController.h"

#include <string_view>
#include <vector>

namespace {

// Empty when there is no main controller or no active content, so callers need no null checks.
std::vector<std::shared_ptr<ui::ViewController>> activeContentStack() {
    const auto main = KNNavigation::mainViewController();
    if (!main || !main->activeContentViewController()) {
        return {};
    }
    return main->activeContentViewController()->viewControllers();
}

// The screen of that class alone on the stack of the modal navigation controller shown now.
bool aloneOnModalStack(std::string_view className) {
    const auto delegate = KSAppDelegate::sharedInstance();
    const auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(delegate ? delegate->currentModelViewContrller() : nullptr);
    if (!navigation) {
        return false;
    }
    const auto stack = navigation->viewControllers();
    // The size is tested first because front() on an empty stack is undefined.
    return stack.size() == 1 && KNControllerFactory::isKindOfClass(stack.front().get(), className);
}

} // namespace

// Any depth counts, so a screen covered by later ones still gives true.
bool KNNotifyTypeManager::isMessageNotifyControllerShow() {
    for (const auto& screen : activeContentStack()) {
        if (KNControllerFactory::isKindOfClass(screen.get(), "KNMessageNotifyController")) {
            return true;
        }
    }
    return false;
}

// True only while nothing is pushed over it: a stack of two gives false.
bool KNNotifyTypeManager::isFindPeopleControllerShow() {
    const auto stack = activeContentStack();
    return stack.size() == 1 && KNControllerFactory::isKindOfClass(stack.front().get(), "KNFindPeopleViewController");
}

bool KNNotifyTypeManager::isSplashControllerShow() {
    return aloneOnModalStack("KNSplashViewController");
}

bool KNNotifyTypeManager::isRecordControllerShow() {
    return aloneOnModalStack("KNNRecordViewController");
}
