#pragma once
// The root container's tests: the skinned headless UI, a fresh screen registry with recording screens under
// the section names, the container's screen kinds recorded, and the notices of the container counted.

#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"

#include <map>
#include <string>
#include <vector>

namespace maintest {

// A section screen that notes what the container tells it.
class Section : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    void initWithParams(const base::Value& value) override { params = value; }
    void refreshWithParams(const base::Value& value) override { refreshes.push_back(value); }
    void viewWillInside() override { calls.push_back("willInside"); }
    void viewDidInside() override { calls.push_back("didInside"); }
    void viewWillOutside() override { calls.push_back("willOutside"); }
    void viewDidOutSide() override { calls.push_back("didOutside"); }
    base::Value params;
    std::vector<base::Value> refreshes;
    std::vector<std::string> calls;
};
class Feed : public Section {};
class Scanner : public Section {};
class Dialogue : public Section {};
class Notify : public Section {};
class TalkHome : public Section {};

class RecordingKinds : public KNMainScreenKinds {
public:
    std::shared_ptr<ui::ViewController> makeTalkListRoot() override { return KNBaseViewController::make<TalkHome>(); }
    bool isShowSessionList(ui::ViewController&) override { return showsSessions; }
    void showSessionList(ui::ViewController&) override { log.push_back("showSessionList"); }
    std::string currentChatTargetId() override { return openTarget; }
    void setScannerDecoding(ui::ViewController&, bool decoding) override {
        log.push_back(decoding ? "startDecode" : "stopDecode");
    }
    void focusFriendWithUid(int64_t userId) override { log.push_back("focus " + std::to_string(userId)); }
    bool needDealFocusFriend() override { return true; }
    std::vector<std::string> log;
    bool showsSessions = true;
    std::string openTarget;
};

class MainTest : public testsupport::ScreensTest {
protected:
    MainTest();
    ~MainTest() override;

    void signIn();
    // A container on the window, appeared.
    std::shared_ptr<KNMainViewController> showContainer(const std::string& section);
    double left(const std::shared_ptr<KNMainViewController>& container) { return container->contentLeft(); }
    template <class T> std::shared_ptr<T> top(const std::shared_ptr<KNMainViewController>& container) {
        return std::dynamic_pointer_cast<T>(container->activeContentViewController()->topViewController());
    }
    // The object texts of the posts of a notice name, in order.
    std::vector<std::string> posted(std::string_view name) const;
    int count(std::string_view name) const;
    // A button's touch-up, and a second for what it started.
    void press(const std::shared_ptr<ui::Button>& button);
    bool layerShown(const std::shared_ptr<KNMainViewController>& container,
                    const std::shared_ptr<ui::ViewController>& layer);

    std::shared_ptr<RecordingKinds> kinds = std::make_shared<RecordingKinds>();

private:
    std::vector<base::ObserverToken> observers_;
    std::vector<std::pair<std::string, std::string>> posts_;
};

class Guide : public Section {};
class Login : public Section {};

// The same on a launched client: the application delegate with this library's shell hooks installed, the
// login guide and the sign-in screen registered, and "photo" and "webView" as plain sections.
class LaunchedTest : public MainTest {
protected:
    LaunchedTest();
    ~LaunchedTest() override;

    std::shared_ptr<ui::NavigationController> root() { return delegate->rootNavViewController(); }
    std::shared_ptr<KNMainViewController> openMain(std::vector<std::string> urls);

    std::shared_ptr<KSAppDelegate> delegate;
};

} // namespace maintest
