#pragma once
// The assembled program from a fresh device against the stand-in, driven as a person drives it: launch, the
// login guide, 王小明's address and password on the login screen, the new-features pages swiped through, until
// the main container shows. Helpers wait on the manual clock, tap views and find views and texts on screen.

#include "KCCommon/KCMainSendQueue.h"
#include "tests/KCCommon/NetvaneFixture.h"

#include "server/StandInServer.h"

#include "platform/ui/EventInjector.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KNLBSGroupItemCell;
class KNMainCatalogViewController;
class KSChatMucDialogueViewController;
namespace ui {
class NavigationController;
class TableViewCell;
} // namespace ui
namespace web {
class WebView;
}

namespace launchtest {

// What a last run left behind: 王小明 signed in (on the stand-in too) with the new-features pages seen, so that
// the next launch opens the main container straight away.
void stillSignedIn(server::StandInServer& server);

// The phone's address book, readable: 李娜, a member, and a stranger without an account. False when not written.
bool bookOfLinaAndAStranger(const std::filesystem::path& file);

// The start-up chain ran to its end, its update check among its steps.
bool startupChainEnded();

// The texts of a conversation's text messages, oldest first.
std::vector<std::string> dialogueTexts(const KSChatMucDialogueViewController& screen);

// The row of the group of that name under the view; none when no row shows it.
std::shared_ptr<KNLBSGroupItemCell> groupRowNamed(const ui::ViewPtr& view, const std::string& name);

// Closes the notice bar with its delete button when it is up (the start-up fetch's notices slide it over the
// bottom of the screen, where an alert of the start-up may still lie over it). True when it was up.
bool closeNoticeBar();

class SignedInLaunchTest : public netvanetest::NetvaneFixture {
protected:
    SignedInLaunchTest();
    ~SignedInLaunchTest() override;

    // The defaults a first run would not have.
    static void freshDevice();
    // The network's settling, then the chat's own queues (socket events, stanzas, sessions) run dry: the clock
    // of within() and withinChat() moves only once the chat has done what already reached it.
    void settle() override;
    // The top screen of the root navigation controller.
    static std::shared_ptr<ui::ViewController> top();
    // The main container's content navigation, and its menu brought to the front.
    static std::shared_ptr<ui::NavigationController> content();
    static std::shared_ptr<KNMainCatalogViewController> menu();
    // The menu's row showing the text, the menu brought to the front first; none when it has no such row.
    std::shared_ptr<ui::TableViewCell> menuRow(const std::string& text);
    // For work of workers and the chat's threads (pages parsed, pictures loaded, a card sent): withinChat() for up
    // to 20 s of the clock.
    bool soon(const std::function<bool()>& done) { return withinChat(20, done); }
    void tapOn(const ui::View& view);
    // Taps the middle of the page's first element that matches the CSS selector, where the page laid it out.
    void tapInPage(web::WebView& page, const std::string& selector);
    // A PNG of the screen under the test's working folder.
    static void look(const std::string& name);
    // Every host of the stand-in in the environment, as the program has them (pages of its web host then load
    // in the client's own browser); taken out again when the test ends.
    void useTheStandInsHosts();
    // Launch to the main container (fatal failures on the way), as 王小明 or as the member given.
    void signIn();
    void signInAs(const std::string& account, const std::string& password);
    // Launch, the login guide's "登录", the account and password typed and the login button pressed.
    void submitLogin(const std::string& account, const std::string& password);
    // Answers each alert on screen with its first button (a cancel, the update offer's "以后再说").
    void answerAlerts();
    // The start-up chain ran to its end, its update check among its steps, and each alert it left is answered.
    void passStartupChain();
    // From the menu's settings popup, confirmed: back at the login guide.
    void signOutFromTheMenu();
    // Typed with the keyboard into the conversation's input bar and sent with its return key, until the host
    // acknowledged it.
    void sendFromInputBar(KSChatMucDialogueViewController& screen, std::string_view text);
    // Every text shown under the view.
    static std::string textsOf(const ui::ViewPtr& view);
    // The same with the rich texts (a feed row's text and comments).
    static std::string shownTextsOf(const ui::ViewPtr& view);

    ui::EventInjector input;

private:
    std::vector<std::string> hostsSet_;
};

// A signed-in launch whose chat talks to the stand-in's chat host; the chat's socket and the host wake the loop
// when they have news.
class ChatLaunchTest : public SignedInLaunchTest {
protected:
    ~ChatLaunchTest() override;
    void SetUp() override;
};

} // namespace launchtest
