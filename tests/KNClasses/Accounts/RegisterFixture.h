#pragma once
// The registration screens headless against the stand-in server: the skinned UI fixture (manual clock, key
// window, statistics recorder), a started server that the configuration points at, Wi-Fi, nobody signed in,
// the registration settings emptied, a root navigation controller on the window, and navigation hooks that
// open this library's screens on it and note every other request (the sign-in screen, the main container).

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Accounts/KNRegisterStepViewController.h"
#include "KNClasses/Floors/Shell/KSStartupChain.h"

#include "server/StandInServer.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace registertest {

// 陈静 (phone 13800000005) of the stand-in world, registered and still filling in her profile.
inline constexpr int64_t kNewMember = 200000005;

// One screen opening that reached the navigation hooks.
struct Opened {
    std::string route;
    base::Value params;
    bool animated = false;
};

// The navigation above the accounts screens as a test sets it: an entry left empty answers as the default.
struct FakeNavigation final : KNAccountsNavigation {
    std::function<void(const std::string& route, const base::Value& params, bool animated)> onPush;
    std::function<void(const std::string& account)> onOpenLogin;
    std::function<void()> onEnterMain;
    std::function<void()> onShowMain;
    std::function<void()> onShowLoginGuide;
    std::function<std::shared_ptr<ui::ViewController>(const std::string& url)> onMakeWebPage;

    void pushFromRootViewController(const std::string& route, const base::Value& params, bool animated) override {
        if (onPush) {
            onPush(route, params, animated);
        }
    }
    void openLoginWithAccount(const std::string& account) override {
        if (onOpenLogin) {
            onOpenLogin(account);
        }
    }
    void enterMainViewController() override {
        if (onEnterMain) {
            onEnterMain();
        }
    }
    void showMainAsOnlyScreen() override {
        if (onShowMain) {
            onShowMain();
        }
    }
    void showLoginGuideAsOnlyScreen() override {
        if (onShowLoginGuide) {
            onShowLoginGuide();
        }
    }
    std::shared_ptr<ui::ViewController> makeWebPage(const std::string& url) override {
        return onMakeWebPage ? onMakeWebPage(url) : nullptr;
    }
};

// The phone's position and address book as a test sets them; an entry left empty answers as the default.
struct FakeContacts final : KNAccountsContacts {
    std::function<void(std::function<void(std::optional<Coordinate>)> done)> onLocate;
    std::function<void(std::function<void(bool uploaded)> done)> onUpload;

    void locate(std::function<void(std::optional<Coordinate>)> done) override {
        onLocate ? onLocate(std::move(done)) : KNAccountsContacts::locate(std::move(done));
    }
    void uploadAddressBook(std::function<void(bool uploaded)> done) override {
        onUpload ? onUpload(std::move(done)) : KNAccountsContacts::uploadAddressBook(std::move(done));
    }
};

// Counts the start-up chain's runs instead of running it.
struct CountingStartup final : KSStartupChain {
    explicit CountingStartup(int& startups) : startups(startups) {}
    void startupForType(int type) override { startups += type == 1 ? 1 : 100; }
    int& startups;
};

class RegisterTest : public testsupport::ScreensTest {
protected:
    RegisterTest();
    ~RegisterTest() override;
    void SetUp() override;

    // The root navigation controller, made with `root` as its first screen (a blank screen when none).
    std::shared_ptr<ui::NavigationController> showRoot(std::shared_ptr<ui::ViewController> root = nullptr);
    // Pushes the screen on the root stack and lets the slide end.
    template <class T> std::shared_ptr<T> open(const base::Value& params = base::Value()) {
        auto screen = KNBaseViewController::make<T>();
        screen->initWithParams(params);
        push(screen);
        return screen;
    }
    void push(const std::shared_ptr<ui::ViewController>& screen);
    std::shared_ptr<ui::ViewController> topScreen() const;

    // Signs a member of the world in (on the server and in KCMainUser).
    void signIn(int64_t uid);
    // Runs until the server has received `count` more requests than at the end of the last wait (they may
    // have left already while the action that sent them ran) and their answers were handled.
    void waitForRequests(size_t count);
    // Lets the answers of the requests the server has received reach the screens.
    void waitForAnswers();
    // Runs until the predicate holds (answers from the server arrive on the main loop).
    void waitUntil(const std::function<bool()>& predicate);
    void settle();

    // The alerts on the dimming window: their title texts, newest last.
    std::vector<std::string> alertTitles() const;
    // Presses the first button of the newest alert and lets it slide away.
    void confirmAlert();

    void tap(const ui::View& view);
    void type(const std::string& text);
    // The whole text as one change.
    void paste(const std::string& text);
    void backspace(int times = 1);
    bool pressReturn();

    std::optional<std::string> sent(const std::string& method, const std::string& key) const;
    size_t callsOf(const std::string& method);
    // The "register" usage records' extras, oldest first.
    std::vector<base::Value> usageRecords();

    server::StandInServer server;
    // What the accounts screens ask of the navigation and the phone above them; tests set their entries.
    std::shared_ptr<FakeNavigation> navigation = std::make_shared<FakeNavigation>();
    std::shared_ptr<FakeContacts> contacts = std::make_shared<FakeContacts>();
    std::vector<Opened> opened;
    std::vector<std::string> loginAccounts;
    int mainEntered = 0;
    int startups = 0;
    std::shared_ptr<ui::NavigationController> root;

private:
    uint64_t seenRequests_ = 0;
};

} // namespace registertest
