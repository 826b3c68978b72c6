#pragma once
// Opening screens by internal navigation URL or by registered name, and placing them: as the main content
// of the root container, pushed on the active content, on the talk list, on the application's root
// navigation controller, or presented modally ("photo" and "webView"). Every opening first closes the modals
// in the way, of every kind. Also moves between the content and the talk list.
//
// The main container is the KNMainViewController on the application delegate's root navigation controller;
// every operation that needs it does nothing when there is none.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h"

#include "platform/base/Value.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class KNMainViewController;
class KNNavigationController;

struct KNNavigation {
    using ScreenPtr = std::shared_ptr<ui::ViewController>;
    static constexpr std::string_view kChatDialogueName = "chatDialogueViewController";
    static constexpr std::string_view kChatDialogueClass = "KSChatMucDialogueViewController";
    static constexpr std::string_view kImagePickerClass = "KNImagePickerController";
    static constexpr std::string_view kMessageNotifyClass = "KNMessageNotifyController";

    // --- The root
    // The first URL names the main content; the others open on top of it (not animated for "push.nav").
    static void openRootWithMainController(const std::vector<std::string>& urls);
    // The screen of the first URL as the only screen of the root navigation controller; no URL: only makes
    // sure the root navigation controller exists.
    static void openRootWithOutMainController(const std::vector<std::string>& urls);
    // The main container, made on the default content when there is none.
    static std::shared_ptr<KNMainViewController> enterMainViewController();
    // The delegate's root navigation controller, made (blank, bar hidden) when there is none; nothing
    // without an application delegate of the client.
    static std::shared_ptr<ui::NavigationController> appRootNavController();
    static std::shared_ptr<KNMainViewController> mainViewController();

    // --- Main content and pushes
    static void pushFromMainViewController(const std::vector<std::string>& urls);
    static void pushWithOutMainController(const std::optional<std::string>& url);
    static void pushFromNavWithPath(const std::string& path, const base::Value& params);
    static void pushFromIMNavWithPath(const std::string& path, const base::Value& params);
    static void pushFromNavigation(const std::shared_ptr<ui::NavigationController>& navigation, const std::string& path,
                                   const base::Value& params);
    static void pushFromRootViewController(const std::string& path, const base::Value& params, bool animated = true);
    static void pushPath(const std::string& path, const base::Value& params, const ui::View& source);
    static void pushPath(const std::string& path, const base::Value& params, const ui::ViewController& source);
    static void pushViewController(const ScreenPtr& screen, const ui::View& source);
    static void pushViewController(const ScreenPtr& screen, const ui::ViewController& source);

    // --- Parts of the container
    static void showMainController();
    static void showIMNavigatorAnimated(bool animated);
    // The talk list for a chat push; nothing unless both texts are non-empty.
    static void showIMNavigatorWithTargetId(std::string_view targetId, std::string_view chatType);
    static void showNotifyController(const base::Value& params);
    // The session ended: no modal left, the login guide the only screen of the root navigation controller
    // and the sign-in screen pushed on it.
    static void showLoginGuideAndLogin();

    // --- Pieces
    // The screen name is the URL's first path component; the query's dictionary is the one argument of
    // initWithParams:. Kept only for "newsfeed".
    static KNControllerInitInfo parseInitInfoWithURL(std::string_view url);
    static void showSubControllers(std::span<const std::string> urls, bool animated);
    static bool isNeedPresentModal(std::string_view path);
    static std::shared_ptr<ui::NavigationController> navigationControllerForSource(const ui::View& source);
    static std::shared_ptr<ui::NavigationController> navigationControllerForSource(const ui::ViewController& source);
    // The main container's active content.
    static std::shared_ptr<KNNavigationController> navigationControllerForLeftNav();
    static void dismissAllPresentModal(bool animated);

private:
    // The screen of the name made with initWithParams: and the dictionary (mode 0).
    static ScreenPtr createScreen(const std::string& path, const base::Value& params);
    static bool isPushURL(std::string_view url);
    // Closes the modals and pushes, animated; nothing without a navigation controller.
    static void pushOn(const std::shared_ptr<ui::NavigationController>& navigation, const std::string& path,
                       const base::Value& params);
    static void pushOn(const std::shared_ptr<ui::NavigationController>& navigation, const ScreenPtr& screen);
};
