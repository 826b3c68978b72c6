// The discussion-group name editor: an unchanged name pops without a request, empty and over-long names are
// refused with their alerts, a name of 20 characters is sent trimmed, and only this group's configuration
// reply ends the wait (an error stays on the screen in an alert, success pops it).

#include "tests/KNClasses/Chat/Home/ChatHomeFixture.h"
#include "tests/KNClasses/Chat/Home/MemberRooms.h"
#include "tests/support/ClientReset.h"

#include "KNClasses/Chat/Home/KNChatMucNameSettingViewController.h"
#include "KNClasses/Chat/Module/ChatModule.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucProtocol.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "platform/ui/Label.h"

#include <functional>
#include <mutex>

namespace chathometest {
namespace {

// The editor is pushed over a plain root screen, so leaving it shows as a change of the top
// controller. Tests set the text field and call confirm, then look at three things: the alert's
// labels, the captured stanzas and the waiting state. Server replies are played by posting the
// room notification directly. The protocol's output goes to a sink in the fixture, which is called
// from another queue and therefore shares its list under a mutex.
class RoomNameEditorTest : public ChatHomeTest {
protected:
    const chathometest::MemberRooms memberRooms;
    RoomNameEditorTest() {
        // A signed-in member has a session, which the per-user services need.
        KCMainUser::sharedInstance()->setSessionKey("session");
        KCMainUser::sharedInstance()->setUserSecretKey(std::string("secret"));
        ChatModule::installRoomService();
        KSAppContext::shareAppContext()->initialForUserLogin();
        KNChatMucProtocol::sharedInstance().setStanzaSink([this](std::string stanza) {
            std::lock_guard lock(mutex);
            sent.push_back(std::move(stanza));
        });
    }
    // The sink points into this fixture, so the protocol is restarted while the mutex and the list
    // still exist. The last run of the loop lets leftover work finish before the members go.
    ~RoomNameEditorTest() override {
        navigation.reset();
        editor.reset();
        testsupport::restart<KNChatMucProtocol>();
        KSAppContext::shareAppContext()->resetForUserLogout();
        runUntilIdle();
    }
    void open() {
        auto root = KNBaseViewController::make<KNBaseViewController>();
        navigation = KNNavigationController::create(root);
        window->setRootViewController(navigation);
        // 旧名 is the name the editor starts with; confirming the same text again counts as
        // unchanged.
        editor = KNChatMucNameSettingViewController::initWithRoomId("r1", std::string("旧名"));
        navigation->pushViewController(editor, false);
        window->layoutIfNeeded();
        runUntilIdle();
    }
    bool onTop() { return navigation->topViewController() == editor; }
    // Returns a copy made under the lock, because the protocol may add a stanza while the test
    // reads.
    std::vector<std::string> stanzas() {
        std::lock_guard lock(mutex);
        return sent;
    }
    // The texts of the alert on screen, if one shows.
    std::string alertText() {
        // An empty result means no alert is up. Otherwise the texts of all labels below the
        // dimming view are joined with "|", so a test can look for one message without knowing the
        // alert's layout.
        const auto dimming = BlockBackground::sharedInstance();
        std::string texts;
        if (dimming->isHidden()) {
            return texts;
        }
        // The lambda calls itself, which needs a named std::function captured by reference.
        std::function<void(const ui::View&)> walk = [&](const ui::View& view) {
            if (const auto* label = dynamic_cast<const ui::Label*>(&view)) {
                texts += label->text() + "|";
            }
            for (const auto& sub : view.subviews()) {
                walk(*sub);
            }
        };
        walk(*dimming);
        return texts;
    }
    void confirmWith(const std::string& text) {
        editor->roomNameTextField()->setText(text);
        editor->confirm();
        runUntilIdle();
    }
    // Plays the room service's answer to a configuration request. The extra second gives a pop
    // started by the reply time to finish before the caller looks at the stack.
    void reply(const std::string& roomId, bool error) {
        KNChatMucNotification result(KNChatMucNotification::Kind::DidSetRoomConfig);
        result.roomId = roomId;
        result.isError = error;
        if (error) {
            result.errorDescription = std::string("请求超时");
        }
        base::NotificationCenter::defaultCenter().post(
            result.name(), base::Value(base::Dictionary{{"mucNotification", result.toValue()}}));
        runUntilIdle();
        advanceBy(1);
    }

    std::mutex mutex;
    std::vector<std::string> sent;
    std::shared_ptr<KNNavigationController> navigation;
    std::shared_ptr<KNChatMucNameSettingViewController> editor;
};

TEST_F(RoomNameEditorTest, RefusedNamesNeverLeaveAndAnUnchangedOnePops) {
    open();
    writePicture(*window, "room_name_editor");
    struct Case {
        std::string text;
        std::string_view alert;
    };
    // Three spaces count as empty, so the text is trimmed before that check. 读书会 seven times is 21
    // characters, one more than allowed.
    for (const Case& c :
         {Case{"   ", KNChatMucNameSettingViewController::kEmptyNameText},
          Case{"读书会读书会读书会读书会读书会读书会读书会", KNChatMucNameSettingViewController::kLongNameText}}) {
        confirmWith(c.text);
        EXPECT_NE(alertText().find(std::string(c.alert)), std::string::npos) << c.text;
        EXPECT_TRUE(onTop());
        // Without this the next case could find the previous alert still on the screen.
        BlockBackground::sharedInstance()->setHidden(true);
    }
    EXPECT_TRUE(stanzas().empty());
    confirmWith("旧名");
    advanceBy(1);
    EXPECT_FALSE(onTop()) << "an unchanged name pops at once";
    EXPECT_TRUE(stanzas().empty());
}

TEST_F(RoomNameEditorTest, ATrimmedNameOf20IsSentAndOnlyThisGroupsReplyEndsTheWait) {
    open();
    // The name is ten characters twice, so 20. With its two spaces the text has 22, so it passes
    // only if the length is taken after trimming.
    confirmWith(" 一二三四五六七八九十一二三四五六七八九十 ");
    EXPECT_TRUE(editor->isWaiting());
    // The protocol writes the request on its own queue.
    ASSERT_TRUE(runUntil([&] { return !stanzas().empty(); }));
    // The "<" straight after the name shows that the trailing space was dropped before the markup
    // was closed.
    EXPECT_NE(stanzas()[0].find("一二三四五六七八九十一二三四五六七八九十<"), std::string::npos) << stanzas()[0];
    EXPECT_TRUE(editor->isWaiting());

    // An error is used for the other group too, so a missing room check would end the wait here.
    reply("r2", true);
    EXPECT_TRUE(editor->isWaiting()) << "another group's reply is not this one's";
    reply("r1", true);
    EXPECT_FALSE(editor->isWaiting());
    EXPECT_NE(alertText().find("请求超时"), std::string::npos);
    EXPECT_TRUE(onTop());
    BlockBackground::sharedInstance()->setHidden(true);

    // The editor is usable again after the refusal: a new name starts a new wait, and this time
    // the reply succeeds.
    confirmWith("新名");
    reply("r1", false);
    EXPECT_FALSE(onTop());
}

} // namespace
} // namespace chathometest
