/*
 * Drives the whole program through its screens for the launch tests and puts process-wide state
 * back between them. Signing in is built in layers: submitLogin() launches and fills in the login
 * screen, and signInAs() carries on from there to the main container and clears the notice bar.
 * The program's singletons, the user defaults and the environment are shared by the whole process,
 * so the fixture resets what it uses at both ends of a test. Helpers that touch the menu or the
 * content need the main container, so a launch has to come first.
 */
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupItemCell.h"
#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNMiniSetView.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"
#include "KNClasses/Floors/Settings/Intro/KNFeaturesViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KCStartup.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Launch/KSAppLaunch.h"
#include "KNClasses/Notifications/KCMessageListRequest.h"
#include "KNClasses/Notifications/KNMessagePopupManager.h"
#include "tests/KNClasses/Chat/Dialogue/DialogueChatSettle.h"
#include "tests/KNClasses/Launch/ProgramReset.h"
#include "tests/platform/ui/ViewSearch.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/KCConfig.h"

#include "platform/base/UserDefaults.h"
#include "platform/device/AddressBook.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableView.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace launchtest {

SignedInLaunchTest::SignedInLaunchTest() {
    freshDevice();
}

// Runs after the test body, whether it passed or stopped at a fatal failure, so the next test does
// not inherit the send queue, the login or the host variables. Only names recorded by
// useTheStandInsHosts() are taken out here.
SignedInLaunchTest::~SignedInLaunchTest() {
    testsupport::restart<KCMainSendQueue>();
    freshDevice();
    for (const auto& name : hostsSet_) {
        unsetenv(name.c_str());
    }
}

void SignedInLaunchTest::useTheStandInsHosts() {
    for (const auto& [name, value] : server.clientEnvironment()) {
        setenv(name.c_str(), value.c_str(), 1);
        hostsSet_.push_back(name);
    }
    // Replaced last, so that the new config is built with every host variable already in place.
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
}

// The two numbers are written differently on purpose of the data, one with dashes and one with
// spaces, and the stranger has a last name only. The file and the permission are set before the
// people are written.
bool bookOfLinaAndAStranger(const std::filesystem::path& file) {
    device::AddressBookPerson lina;
    lina.recordId = 1;
    lina.lastName = "李";
    lina.firstName = "娜";
    lina.phones = {{"mobile", "138-0000-0002"}};
    device::AddressBookPerson stranger;
    stranger.recordId = 2;
    stranger.lastName = "路人";
    stranger.phones = {{"mobile", "139 0000 0000"}};
    device::AddressBook::setFile(file);
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    return device::AddressBook::writePeople({lina, stranger});
}

// The two keys removed are the ones a launch would use to skip screens: the last member's id and
// the mark that this version's new-features pages were seen. signInAs() waits for both the login
// guide and those pages, so a key left behind would make it time out.
void SignedInLaunchTest::freshDevice() {
    resetProgram();
    auto& defaults = base::UserDefaults::standardUserDefaults();
    for (const std::string& key :
         {std::string(KCMainUser::kLastLoginUserIdKey),
          std::string(KNSettingManager::kFeaturesShowedKeyPrefix) + KCConfig::globalConfig()->version()}) {
        defaults.removeObjectForKey(key);
    }
}

// Looks at the navigation stack only. A screen presented over it is not reported, which is why
// signInAs() asks for the presented controller separately. Null before the root navigation exists
// or while its stack is empty.
std::shared_ptr<ui::ViewController> SignedInLaunchTest::top() {
    const auto navigation = KNNavigation::appRootNavController();
    return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().back() : nullptr;
}

std::shared_ptr<ui::NavigationController> SignedInLaunchTest::content() {
    const auto main = KNNavigation::mainViewController();
    return main ? main->activeContentViewController() : nullptr;
}

// Needs the main container to exist already, unlike content(), which answers null without it. The
// result is null when the menu's navigation shows some other screen on top.
std::shared_ptr<KNMainCatalogViewController> SignedInLaunchTest::menu() {
    const auto main = KNNavigation::mainViewController();
    main->bringMainCatlogViewToFront();
    return std::dynamic_pointer_cast<KNMainCatalogViewController>(
        main->catalogNavViewController()->topViewController());
}

std::shared_ptr<ui::TableViewCell> SignedInLaunchTest::menuRow(const std::string& text) {
    const auto catalog = menu();
    // Gives the menu a second to come to the front before its visible rows are read.
    advanceBy(1);
    if (!catalog) {
        return nullptr;
    }
    std::shared_ptr<ui::TableViewCell> row;
    // Only rows on screen are searched, and part of a row's text is enough to match. When several
    // rows contain the text, the last one is returned, so pass a text that singles out the row.
    for (const auto& cell : catalog->tableView()->visibleCells()) {
        if (textsOf(cell).find(text) != std::string::npos) {
            row = cell;
        }
    }
    return row;
}

void SignedInLaunchTest::tapInPage(web::WebView& page, const std::string& selector) {
    double x = 0;
    double y = 0;
    // On a busy machine a script may not answer in time: the page is asked until it tells.
    ASSERT_TRUE(runUntil([&] {
        // The selector is pasted between single quotes, so it must not contain any itself; use
        // double quotes for attribute values. An element at left 20 and top 40, 100 wide and 30
        // high, answers "70 55".
        const std::string at = page.stringByEvaluatingJavaScriptFromString(
            "(function () { var e = document.querySelector('" + selector +
            "'); if (!e) return ''; var r = e.getBoundingClientRect();"
            " return (r.left + r.width / 2) + ' ' + (r.top + r.height / 2); })()");
        // Both numbers must be read. The empty answer for an element that is not there yet gives
        // no match, so the page is asked again.
        return std::sscanf(at.c_str(), "%lf %lf", &x, &y) == 2;
    })) << "the page has "
        << selector;
    // The script can answer before the loop has handled what the page told ahead of it (its size among it).
    ASSERT_TRUE(web::WebView::waitUntilIdleForTesting(120, false));
    // The script's point is relative to the page, so it is converted from the page's view to the
    // coordinates the injected finger uses.
    input.tap(page.pageView()->convertPointTo({x, y}, nullptr));
}

void SignedInLaunchTest::tapOn(const ui::View& view) {
    // As before a frame is drawn: the finger goes where the view is shown.
    for (const auto& window : ui::Application::sharedInstance().windows()) {
        window->layoutIfNeeded();
    }
    input.tap(view.convertPointTo(view.bounds().center(), nullptr));
}

void SignedInLaunchTest::look(const std::string& name) {
    ui::Snapshot::writePng(ui::Snapshot::screen(2), std::filesystem::current_path() / (name + ".png"));
}

void SignedInLaunchTest::signIn() {
    signInAs("xiaoming@kelvor.test", "xiaoming123");
}

// Goes from the login to a main container with nothing presented over it and no notice bar. Each
// stage waits for the one before, so a failure stops at the screen that did not come.
void SignedInLaunchTest::signInAs(const std::string& account, const std::string& password) {
    // Counted before the login, because the notices may be fetched while later steps are still
    // running. With 2 fetches ended here, the wait further down is over as soon as the count
    // reaches 3, even if that happened during the swipes.
    const uint64_t fetched = KCMessageListRequest::fetchesEnded();
    ASSERT_NO_FATAL_FAILURE(submitLogin(account, password));
    std::shared_ptr<KNFeaturesViewController> pages;
    ASSERT_TRUE(within(30, [&] {
        pages = std::dynamic_pointer_cast<KNFeaturesViewController>(
            KNNavigation::appRootNavController()->presentedViewController());
        return pages != nullptr;
    }));
    advanceBy(1);
    // Starts at 1 because the first page is already showing: four pages would take three swipes.
    // The start button is tapped once the last page is reached.
    for (int page = 1; page < KNFeaturesViewController::kPageCount; ++page) {
        input.drag({280, 300}, {40, 300}, 0.2);
        advanceBy(1);
    }
    tapOn(*pages->startButton());
    ASSERT_TRUE(within(30, [] {
        const auto main = KNNavigation::mainViewController();
        return main && top() == main && !KNNavigation::appRootNavController()->presentedViewController();
    }));
    // The member's notices, fetched at start-up, slide the notice bar up: closed once the fetch has ended.
    ASSERT_TRUE(within(30, [&] { return KCMessageListRequest::fetchesEnded() > fetched; }));
    // The end of the fetch may still leave work queued that raises the bar, so the loop is run dry
    // before the bar's state is read.
    runUntilIdle();
    if (closeNoticeBar()) {
        // The bar slides away on the clock, so it counts as hidden only after this time has
        // passed.
        advanceBy(0.4);
        ASSERT_EQ(KNMessagePopupManager::sharedInstance()->status(), KNMessagePopupManager::kHidden);
    }
}

void SignedInLaunchTest::settle() {
    NetvaneFixture::settle();
    dialoguetest::settleChat();
}

// Builds the state without any screen. The session is opened on the server first, because the
// client must store the very keys the server issued. Call it after the fixture's constructor,
// whose freshDevice() would remove the defaults set here, and before the launch.
void stillSignedIn(server::StandInServer& server) {
    constexpr uint64_t kXiaoming = 200000001;
    const auto session = server.signIn(kXiaoming);
    auto user = KCMainUser::sharedInstance();
    user->setUserId(static_cast<int64_t>(kXiaoming));
    user->setUserName("王小明");
    user->setLoginAccount("xiaoming@kelvor.test");
    user->setMd5Password(NSStringEx::md5("xiaoming123"));
    user->setSessionKey(session.sessionKey);
    user->setUserSecretKey(session.secretKey);
    user->persist();
    base::UserDefaults::standardUserDefaults().setObject(base::Value(static_cast<int64_t>(kXiaoming)),
                                                         std::string(KCMainUser::kLastLoginUserIdKey));
    KNSettingManager::setFeaturesShowedValue(true);
    // Drops the member held in memory, so that the next use has to load what persist() wrote.
    testsupport::restart<KCMainUser>();
}

// Searches depth first and returns the first cell whose name matches exactly. The view itself is
// tested before its subviews, and it must not be null.
std::shared_ptr<KNLBSGroupItemCell> groupRowNamed(const ui::ViewPtr& view, const std::string& name) {
    if (const auto cell = std::dynamic_pointer_cast<KNLBSGroupItemCell>(view);
        cell && cell->groupNameLabel()->text() == name) {
        return cell;
    }
    for (const auto& subview : view->subviews()) {
        if (auto found = groupRowNamed(subview, name)) {
            return found;
        }
    }
    return nullptr;
}

bool closeNoticeBar() {
    const auto& bar = KNMessagePopupManager::sharedInstance();
    if (bar->status() == KNMessagePopupManager::kHidden) {
        return false;
    }
    // The button's action is sent directly instead of tapping it, so an alert lying over the bar
    // cannot take the touch.
    bar->popView()->deleteButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    return true;
}

// Returns right after the login button is pressed and does not wait for an outcome, so the caller
// decides what to wait for, be it the new-features pages or a refusal.
void SignedInLaunchTest::submitLogin(const std::string& account, const std::string& password) {
    const auto delegate = KSAppLaunch::prepare({});
    ASSERT_TRUE(delegate) << delegate.error();
    ui::Application::sharedInstance().launch(*delegate);
    std::shared_ptr<KNLoginGuideViewController> guide;
    ASSERT_TRUE(
        within(30, [&] { return (guide = std::dynamic_pointer_cast<KNLoginGuideViewController>(top())) != nullptr; }));
    tapOn(*guide->loginBtn());
    std::shared_ptr<KNLoginController> login;
    ASSERT_TRUE(within(30, [&] { return (login = std::dynamic_pointer_cast<KNLoginController>(top())) != nullptr; }));
    // Lets the login screen come to rest, so that the taps land where its fields end up.
    advanceBy(1);
    for (const auto& [field, text] :
         {std::pair{login->emailField(), account}, std::pair{login->passwordField(), password}}) {
        // The tap gives the field the focus; the keyboard types into whatever holds it.
        tapOn(*field);
        ui::Keyboard::sharedInstance().typeText(text);
    }
    runUntilIdle();
    tapOn(*login->loginBtn());
}

// Each round taps the first button found directly inside a panel, then gives the clock a second
// for that alert to go and another to appear. With two alerts, the third round finds no button and
// returns. The limit of five keeps an alert that does not close from holding the test forever.
void SignedInLaunchTest::answerAlerts() {
    for (int alert = 0; alert < 5; ++alert) {
        std::shared_ptr<ui::Button> first;
        for (const auto& panel : BlockBackground::sharedInstance()->subviews()) {
            for (const auto& part : panel->subviews()) {
                if (auto button = std::dynamic_pointer_cast<ui::Button>(part); button && !first) {
                    first = button;
                }
            }
        }
        if (!first) {
            return;
        }
        tapOn(*first);
        advanceBy(1);
    }
}

// Messages whose first element is not text are left out, so a text, a picture and a text give two
// entries. Positions here therefore need not match positions in the conversation.
std::vector<std::string> dialogueTexts(const KSChatMucDialogueViewController& screen) {
    std::vector<std::string> all;
    for (const auto& message : screen.dataSource()->getAllMessages()) {
        if (const auto text = std::dynamic_pointer_cast<KSTextElement>(message->firstElement())) {
            all.push_back(text->text());
        }
    }
    return all;
}

void SignedInLaunchTest::signOutFromTheMenu() {
    auto catalog = menu();
    advanceBy(1);
    // The action is sent to the button directly, while the confirmation it brings up is tapped
    // like a person would.
    catalog->miniSetView()->logoutButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    const auto done = testsupport::buttonOnScreen(std::string(KVAlertView::kDoneTitle));
    ASSERT_TRUE(done);
    tapOn(*done);
    ASSERT_TRUE(within(30, [] { return std::dynamic_pointer_cast<KNLoginGuideViewController>(top()) != nullptr; }));
    advanceBy(1);
}

void SignedInLaunchTest::sendFromInputBar(KSChatMucDialogueViewController& screen, std::string_view text) {
    // After the screen's slide in.
    advanceBy(1);
    tapOn(*screen.bottomToolBar()->textView());
    ASSERT_TRUE(screen.bottomToolBar()->textView()->isFirstResponder());
    ui::Keyboard::sharedInstance().typeText(std::string(text));
    ui::Keyboard::sharedInstance().pressReturn();
    // The acknowledgement travels on the socket's and the host's threads: the clock stands still meanwhile, so
    // that a loaded machine does not time the send out first.
    ASSERT_TRUE(runUntil([&] {
        // The last message must be one sent from here and have reached the state waited for, so
        // the new message has to stay the newest until then. The empty check comes first because
        // back() needs an element.
        const auto all = screen.dataSource()->getAllMessages();
        return !all.empty() && all.back()->isSend() && all.back()->messageState() == 3;
    })) << "the host acknowledges "
        << text;
}

// The socket is restarted before the address is taken out of the environment, and the base
// destructor then resets the rest.
ChatLaunchTest::~ChatLaunchTest() {
    testsupport::restart<KSAsycSocket>();
    unsetenv("KELVOR_CHAT_HOST");
    unsetenv("KELVOR_CHAT_PORT");
}

// The chat's port is known only from the running server, so both variables are set here, ahead of
// any launch. The config is rebuilt after them for the same reason as in useTheStandInsHosts().
void ChatLaunchTest::SetUp() {
    SignedInLaunchTest::SetUp();
    setenv("KELVOR_CHAT_HOST", "127.0.0.1", 1);
    setenv("KELVOR_CHAT_PORT", std::to_string(server.port(server::Endpoint::Chat)).c_str(), 1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    // Socket and host events arise on other threads, and a main loop asleep in a wait would not
    // look at its condition again until something woke it.
    KSAsycSocket::sharedInstance()->setEventObserver([] { base::RunLoop::main().wakeUp(); });
    server.chatHost().setObserver([] { base::RunLoop::main().wakeUp(); });
}

bool startupChainEnded() {
    return KSAppContext::shareAppContext()->startup()->startupReqStatus() == KCStartup::kStartupReqFinished;
}

void SignedInLaunchTest::passStartupChain() {
    ASSERT_TRUE(within(30, startupChainEnded)) << "the start-up chain ends";
    // Only after the chain has ended, since one of its steps can still raise an alert until then.
    answerAlerts();
}

// Walks the view tree from the top, a label's own text before that of its subviews. Each text ends
// with a line break, so labels "A" and "B" stay on separate lines and a search for "AB" does not
// match across them.
std::string SignedInLaunchTest::textsOf(const ui::ViewPtr& view) {
    std::string texts;
    if (const auto label = std::dynamic_pointer_cast<ui::Label>(view); label && !label->isHidden()) {
        texts += label->text() + "\n";
    }
    for (const auto& subview : view->subviews()) {
        texts += textsOf(subview);
    }
    return texts;
}

std::string SignedInLaunchTest::shownTextsOf(const ui::ViewPtr& view) {
    std::string texts;
    if (const auto label = std::dynamic_pointer_cast<ui::Label>(view); label && !label->isHidden()) {
        texts += label->text() + "\n";
    }
    if (const auto rich = std::dynamic_pointer_cast<KNNCustomRichLabel>(view); rich && !rich->isHidden()) {
        texts += rich->getRichText() + "\n";
    }
    for (const auto& subview : view->subviews()) {
        // Calls itself and not textsOf(), or rich texts deeper in the tree would be lost.
        texts += shownTextsOf(subview);
    }
    return texts;
}

} // namespace launchtest
