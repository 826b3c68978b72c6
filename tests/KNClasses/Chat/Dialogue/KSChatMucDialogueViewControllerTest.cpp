// The conversation screen against the stand-in's chat: opened by its route for 王小明's chat with 李娜, it
// shows the stored history, pages older messages from the store and then the server, sends typed text
// through the chat host and shows the answer that comes back; leaving it keeps the unsent text.

#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Dialogue/KNChatMucInputState.h"
#include "KNClasses/Chat/Dialogue/KSChatNewsFeedAlert.h"
#include "KNClasses/Chat/Dialogue/KSMapPositionViewController.h"
#include "KNClasses/Chat/Dialogue/KSPrivatePicCell.h"
#include "KNClasses/Chat/Module/ChatModule.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "platform/media/SystemSound.h"
#include "tests/KNClasses/Chat/Dialogue/DialogueChatSettle.h"
#include "tests/KNClasses/Floors/Audio/AudioFixture.h"
#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"
#include "tests/support/ClientReset.h"
#include "tests/support/Settle.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KCPrivateMsgRequest.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/KSPrivatePhotoElements.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPCore.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "KLBaseLibs/KLBundle.h"
#include "KNClasses/Chat/Dialogue/KSAudioCell.h"
#include "KNClasses/Chat/Dialogue/KSGifEmotionCell.h"
#include "KNClasses/Chat/Dialogue/KSTextCell.h"
#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Audio/KSAudioPlayListManager.h"
#include "KNClasses/Floors/Audio/KSChatRecordManager.h"
#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KNClasses/Floors/Components/Table/KSBaseTableView.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionMap.h"
#include "core/KCConfig.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Json.h"
#include "platform/base/Lifecycle.h"
#include "platform/device/LocationManager.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/device/ScreenCapture.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/media/AudioSession.h"
#include "platform/media/InputQueue.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/StyledLabel.h"
#include "server/StandInServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>

namespace {

// A screen that keeps what it was opened with.
class KSChatMucDialogueOpenedScreen : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    // Keeps the route's parameters instead of acting on them. Tests register this class under a
    // route such as "userhome", let the conversation open it, and then read `opened` to see what
    // the conversation handed over.
    void initWithParams(const base::Value& params) override { opened = params; }
    base::Value opened;
};

// The host's clock for an answer written now.
double dialogueNowMillis() {
    // Whole milliseconds since the epoch as a double, which holds today's values exactly. The
    // ledger takes the number as it is, while setTimeStamp in the voices test is given seconds and
    // so divides it by 1000.
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

constexpr uint64_t kDialogueXiaoMing = 200000001;
constexpr uint64_t kDialogueLiNa = 200000002;

class KSChatMucDialogueViewControllerTest : public testsupport::ScreensTest {
protected:
    void SetUp() override {
        // Done before anything reads or writes a file, so whatever the client finds through the
        // shared locations lies under this test's temporary directory and not in what an earlier
        // test left.
        base::FileLocations::setShared(base::FileLocations(data.path()));
        // The config below copies the port and the address from the running server, so a failed
        // start has to stop the set-up here. With a fatal failure in SetUp the test framework
        // skips the test body, and no test goes on against a server that is not there.
        ASSERT_TRUE(server.start());
        auto config = std::make_shared<KCConfig>();
        config->setTalkServerAddr("127.0.0.1");
        config->setTalkServerPort(static_cast<uint16_t>(server.port(server::Endpoint::Chat)));
        config->setApiURL(server.apiUrl());
        KCConfig::setGlobalConfig(config);
        // Socket and chat host report their events through these observers. Waking the main loop
        // makes a wait there look at its condition again as soon as something happened, instead of
        // sleeping on until the next timer.
        KSAsycSocket::sharedInstance()->setEventObserver([] { base::RunLoop::main().wakeUp(); });
        server.chatHost().setObserver([] { base::RunLoop::main().wakeUp(); });
        ChatModule::installCore();
        ChatModule::installRoomService();
        KSChatMucDialogueViewController::registerClass();
        ChatModule::registerMessageCells();
        ChatModule::registerTailMessageCells();
        ui::StyledLabel::setBundlePath(KLBundle::resourcePath());
        // The route points at the class by its name, which registerClass above has made known.
        // From here on open() builds the screen through the factory, the way a route inside the
        // client does, so the tests also cover how the screen reads its parameters.
        ASSERT_TRUE(KNControllerFactory::registerControllerWithURL(std::string(KSChatMucDialogueViewController::kRoute),
                                                                   KSChatMucDialogueViewController::kClassName));
    }
    // The order matters. The stack goes first, so the screen ends while session, socket and server
    // are still there for what it does on leaving. Then the user is logged out and the socket
    // replaced, and only then does the server stop and the global config go.
    ~KSChatMucDialogueViewControllerTest() override {
        navigation.reset();
        KSAppContext::shareAppContext()->resetForUserLogout();
        testsupport::restart<KSAsycSocket>();
        server.stop();
        KCConfig::setGlobalConfig(nullptr);
        // The loader is static and outlasts the test. A test may set one that captures its own
        // locals by reference, and a failed assertion returns before that test's last line clears
        // it, so it is cleared here as well.
        KSChatMucDialogueViewController::setGroupProfileLoader({});
    }

    // Signed in and connected; the offline messages from 李娜 are stored.
    void signIn() {
        // The server opens the session, and its two keys are copied to the main user before the
        // login and the connection start, so both begin with a complete user. The helper can fail
        // fatally, which ends only the helper: callers wrap it in ASSERT_NO_FATAL_FAILURE so that
        // their own body stops too.
        const auto session = server.signIn(kDialogueXiaoMing);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(static_cast<int64_t>(kDialogueXiaoMing));
        user->setUserName(std::string("王小明"));
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        KSAppContext::shareAppContext()->initialForUserLogin();
        KSShellChat::get()->setSocketColdStart(true);
        KSShellChat::get()->forceRestartSession();
        // Her session row follows the stored history once the offline batch is through.
        ASSERT_TRUE(runUntil([&] {
            settle();
            // At least five messages, not exactly five, because a test may seed more history
            // before it signs in. The stored messages alone are not enough: several tests read the
            // session row straight after this call, and it is written later than they are.
            return storedWithLiNa().size() >= 5 &&
                   KCUserSession::serviceForTesting<KSChatSessionService>()->getSessionByTargetUserId("200000002") !=
                       nullptr;
        }));
    }

    void settle() { dialoguetest::settleChat(); }

    // Settles the chat before each look at the condition, so that what has arrived has also been
    // worked through to the store and the screen. Conditions on messages, rows or the host belong
    // here; a plain runUntil suits state that does not pass through the chat.
    bool settleUntil(const std::function<bool()>& done) {
        return runUntil([&] {
            settle();
            return done();
        });
    }

    // Without a session there is no message service yet, and the answer is an empty list rather
    // than a crash. That lets signIn poll this from its first turn on. At most 100 messages are
    // asked for, well above what any test here stores.
    static KSMessageService::Messages storedWithLiNa() {
        const auto store = KCUserSession::serviceForTesting<KSMessageService>();
        return store ? store->getLastMessagesWithUserId("200000001", "200000002", 100, true)
                     : KSMessageService::Messages{};
    }

    // Builds the screen from the route with one dictionary of parameters, puts it at the root of a
    // fresh stack and settles, so callers find the first page already listed. It returns null when
    // the route gives no such screen. The check is an EXPECT because a fatal assertion needs a
    // void function, so callers assert the result themselves.
    std::shared_ptr<KSChatMucDialogueViewController> open(base::Dictionary params) {
        auto screen = std::dynamic_pointer_cast<KSChatMucDialogueViewController>(
            KNControllerFactory::createControllerWithInfo(KNControllerInitInfo(
                std::string(KSChatMucDialogueViewController::kRoute),
                std::string(KNControllerInitInfo::kInitWithParams), base::Array{base::Value(std::move(params))}, 0)));
        EXPECT_TRUE(screen);
        if (screen) {
            // Both the fixture and the window are handed this stack. Resetting `navigation` and
            // the test's own pointer is enough before another open(), which gives the window a new
            // root. A test that needs the screen to end at a given moment also clears the window's
            // root, as the capture test does.
            navigation = KNNavigationController::create(screen);
            window->setRootViewController(navigation);
            window->layoutIfNeeded();
            settle();
        }
        return screen;
    }

    std::shared_ptr<KSChatMucDialogueViewController> openLiNaToTalk();

    std::shared_ptr<KSChatMucDialogueViewController> openLiNa() {
        return open(base::Dictionary{{"uid", base::Value("200000002")},
                                     {"name", base::Value("李娜")},
                                     {"domain", base::Value("talk.kelvor.com")}});
    }

    // The texts of the message rows, oldest first (other kinds as "*").
    static std::vector<std::string> rowTexts(const KSChatMucDialogueViewController& screen) {
        // Looks only at the first element of each message, so a row that begins with anything but
        // text is "*", whatever follows. The stored history reads as text, "*", text, "*", text.
        // Callers that use back() on the result rely on the list not being empty.
        std::vector<std::string> texts;
        for (const auto& message : screen.dataSource()->getAllMessages()) {
            const auto text = std::dynamic_pointer_cast<KSTextElement>(message->firstElement());
            texts.push_back(text ? text->text() : "*");
        }
        return texts;
    }

    // The alert on screen whose message is `text`, once shown, answered by a tap on the button of that title.
    bool answerAlert(const std::string& text, const std::string& button) {
        // The second before the search gives the alert time to come up, and the one after the tap
        // lets the button's action run before the caller checks its effect. The text must match
        // exactly, and the && keeps an alert with another text from being tapped. False means
        // there was no such alert or no such button on it.
        advanceBy(1);
        for (const auto& alert : ui::AlertView::visibleAlerts()) {
            if (alert->message() == text && alert->tapButtonWithTitle(button)) {
                advanceBy(1);
                settle();
                return true;
            }
        }
        return false;
    }

    // Whether the member's client sent the host a report of `kind` naming `resource` (in a stanza named
    // `element`), once the chat settled.
    bool hostHeardReport(std::string_view kind, std::string_view resource, std::string_view element = "message") {
        // Plain substring search in the raw stanzas, where both parts must be found in the same
        // one. It looks through all stanzas of that element received so far, old ones included, so
        // `resource` should name something unique to the step under test. Read receipts travel as
        // "ack", the private-picture reports as "message".
        return settleUntil([&] {
            for (const auto& stanza : server.chatHost().received(element)) {
                if (stanza.text.find(kind) != std::string::npos && stanza.text.find(resource) != std::string::npos) {
                    return true;
                }
            }
            return false;
        });
    }

    // Whether the server heard that `resource` was opened. The report goes over HTTP, which settling the chat
    // does not wait for.
    bool serverHeardOpening(std::string_view resource) {
        // Compares the whole "resource_id" parameter, unlike the substring search in the chat
        // stanzas. The log is fetched anew on each turn, because the request may arrive only after
        // several of them.
        return settleUntil([&] {
            const auto reads = server.log().forMethod("secretstatus/read");
            return std::any_of(reads.begin(), reads.end(), [&](const server::ReceivedRequest& read) {
                return read.params.value("resource_id") == resource;
            });
        });
    }

    // Members are destroyed in reverse order, so the directory is declared first to outlast the
    // server and the stack, which may still have files in it.
    testsupport::TempDir data;
    server::StandInServer server;
    std::shared_ptr<KNNavigationController> navigation;
};

// Follows one exchange both ways: typed text to the host, the acknowledgement back to the row,
// then a pushed answer into the open list.
TEST_F(KSChatMucDialogueViewControllerTest, TypedTextReachesTheChatHostAndTheAnswerComesBack) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->navBar()->title(), "李娜");
    EXPECT_FALSE(screen->isGroupChat());
    // The list is shown without any pull or wait beyond open(), so it comes from what signIn
    // stored. Other tests build on this same history: they look for a voice and a photo in it, and
    // for the last text as the session's summary.
    EXPECT_EQ(rowTexts(*screen),
              (std::vector<std::string>{"明天一起去图书馆吗？", "*", "我在门口等你", "*", "我先进去占座了"}));

    // The member types and presses the send key.
    const auto& field = screen->bottomToolBar()->textView();
    // The keyboard types into whichever field has the focus, so without this step the text would
    // go nowhere and the wait for the host would run out.
    ASSERT_TRUE(field->becomeFirstResponder());
    ui::Keyboard::sharedInstance().typeText("好的(微笑)");
    ui::Keyboard::sharedInstance().pressReturn();
    // Checked before anything settles: the field is cleared by the send key itself and does not
    // wait for the host.
    EXPECT_EQ(field->text(), "");
    ASSERT_TRUE(settleUntil([&] { return !server.chatHost().messages().empty(); }));
    const auto sent = server.chatHost().messages().back();
    EXPECT_EQ(sent.from, kDialogueXiaoMing);
    // The host gets the typed code "(微笑)" as plain text. Turning it into a picture happens on the
    // client's side, in the parsed text of the row checked further down.
    EXPECT_NE(sent.text.find("好的(微笑)"), std::string::npos);
    // The host's acknowledgement marks the row sent; the bubble shows the picture of the code.
    ASSERT_TRUE(settleUntil([&] {
        const auto all = screen->dataSource()->getAllMessages();
        // These tests see three message states: 1 for a send not yet finished, 2 for a failed one
        // and 3 for one the host has acknowledged. Waiting for 3 also makes sure the row read next
        // is the sent one and not the last row of the history.
        return !all.empty() && all.back()->isSend() && all.back()->messageState() == 3;
    }));
    const auto own =
        std::dynamic_pointer_cast<KSTextElement>(screen->dataSource()->getAllMessages().back()->firstElement());
    ASSERT_TRUE(own);
    EXPECT_NE(own->parsedText().find("class=\"emotionImage\" src=\"bundle://"), std::string::npos);
    EXPECT_TRUE(screen->hasSentMessages());

    // 李娜 answers while the conversation is open.
    const auto answer = server.chatHost().ledger().seed(kDialogueLiNa, "李娜", kDialogueXiaoMing,
                                                        "<font>那我们明天见</font>", dialogueNowMillis(), false);
    // Seeding gives the answer its key and its stanza in the host's ledger but does not send it.
    // Delivery is this separate push to the signed-in member, so the two steps go together
    // wherever a live message is needed.
    ASSERT_TRUE(server.chatHost().push(kDialogueXiaoMing, answer.stanza));
    ASSERT_TRUE(settleUntil([&] { return rowTexts(*screen).back() == "那我们明天见"; }));
    advanceBy(1);
    writePicture(*window, "chat_dialogue_li_na");
}

// Both screens listen to the one chat of the signed-in member. If the end of the later one
// unhooked more than itself, the earlier one would go deaf, which shows as a missing row, sound,
// scroll or read receipt below.
TEST_F(KSChatMucDialogueViewControllerTest, AnEarlierConversationStillHearsLiveMessagesAfterALaterOneCloses) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    const auto firstNavigation = navigation;

    // The member opens another conversation over it and goes back, which ends the later screen.
    {
        // Built through the factory and not with open(), which would replace the stack instead of
        // pushing onto it. The block ends the test's own reference after the pop, so the later
        // screen can be gone before the next message arrives.
        auto later = std::dynamic_pointer_cast<KSChatMucDialogueViewController>(
            KNControllerFactory::createControllerWithInfo(KNControllerInitInfo(
                std::string(KSChatMucDialogueViewController::kRoute),
                std::string(KNControllerInitInfo::kInitWithParams),
                base::Array{base::Value(base::Dictionary{{"uid", base::Value("200000003")},
                                                         {"name", base::Value("张伟")},
                                                         {"domain", base::Value("talk.kelvor.com")}})},
                0)));
        ASSERT_TRUE(later);
        firstNavigation->pushViewController(later, false);
        window->layoutIfNeeded();
        settle();
        advanceBy(1);
        firstNavigation->popViewControllerAnimated(false);
        window->layoutIfNeeded();
        settle();
        advanceBy(1);
    }

    // Taken after the later screen has gone, so the expected difference of one belongs to the
    // pushed answer alone. A screen that listened twice would count two.
    const int soundsBefore = screen->receiveSoundsPlayed();
    KNSettingManager::setVoiceValue(true);
    media::SystemSound::log().clear();
    const auto answer = server.chatHost().ledger().seed(kDialogueLiNa, "李娜", kDialogueXiaoMing,
                                                        "<font>你还在吗</font>", dialogueNowMillis(), false);
    ASSERT_TRUE(server.chatHost().push(kDialogueXiaoMing, answer.stanza));
    ASSERT_TRUE(settleUntil([&] { return rowTexts(*screen).back() == "你还在吗"; }));
    advanceBy(1);
    settle();
    EXPECT_EQ(screen->receiveSoundsPlayed(), soundsBefore + 1);
    // The new row is scrolled into sight.
    const auto visible = screen->tableView()->indexPathsForVisibleRows();
    // Compared with the section's items and not with the messages, since the table's row numbers
    // index the items. With eight items the last visible row has to be number 7.
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(static_cast<size_t>(visible.back().row) + 1, screen->dataSource()->messageSectionItems().size());
    // The screen tells the host the member has read up to the new message.
    const std::string key = "msgkey='" + std::to_string(answer.key) + "'";
    EXPECT_TRUE(hostHeardReport("type='rr'", key, "ack"));
    // The receive sound obeys the settings' sound switch.
    const auto played = [] {
        const auto entries = media::SystemSound::log().entries();
        // A logged entry is matched by its ending, so the directory the sound was loaded from does
        // not matter and other sounds are left out of the count.
        return std::count_if(entries.begin(), entries.end(),
                             [](const std::string& line) { return line.ends_with("receive_msg.wav"); });
    };
    EXPECT_EQ(played(), 1);
    // The log is not cleared between the two messages. The count was 1 with the switch on and has
    // to stay 1 after the second message, whose row is awaited first so that a sound would have
    // had its chance to play.
    KNSettingManager::setVoiceValue(false);
    const auto quiet = server.chatHost().ledger().seed(kDialogueLiNa, "李娜", kDialogueXiaoMing, "<font>在吗</font>",
                                                       dialogueNowMillis(), false);
    ASSERT_TRUE(server.chatHost().push(kDialogueXiaoMing, quiet.stanza));
    ASSERT_TRUE(settleUntil([&] { return rowTexts(*screen).back() == "在吗"; }));
    EXPECT_EQ(played(), 1);
}

TEST_F(KSChatMucDialogueViewControllerTest, DeletingAllMessagesOfTheConversationEmptiesOnlyItsScreen) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    const size_t shown = screen->dataSource()->getAllMessages().size();
    ASSERT_GT(shown, 0u);
    // The notice carries the conversation it is about. It is posted once for another conversation,
    // where the row count must stand, and once for this one.
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(kKVNetCenterDeleteAllLocalMessagesNotification,
                base::Dictionary{{"targetId", base::Value("200000003")}});
    settle();
    // Time passes as well as queued work, so that a reload put off by a delay would also have
    // changed the count before it is checked.
    advanceBy(1);
    EXPECT_EQ(screen->dataSource()->getAllMessages().size(), shown);
    // As the chat core does when the server's history no longer reaches the stored one.
    KCUserSession::serviceForTesting<KSMessageService>()->deleteMessagesWithTargetUserId("200000002");
    // The store is emptied before the notice goes out. A screen that reads its rows again on the
    // notice would otherwise list the very messages that were to disappear.
    center.post(kKVNetCenterDeleteAllLocalMessagesNotification,
                base::Dictionary{{"targetId", base::Value("200000002")}});
    EXPECT_TRUE(settleUntil([&] { return screen->dataSource()->getAllMessages().empty(); }));
}

TEST_F(KSChatMucDialogueViewControllerTest, APlaceAndARetriedTextGoThroughTheChatHost) {
    // Granted before the place screen exists, so that its position can be injected later without a
    // permission question in between.
    device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Authorized);
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);

    // The host refuses a text: its row offers the retry; retried once the host takes messages, it is sent.
    server.chatHost().setRefuseMessages(true);
    ASSERT_TRUE(screen->bottomToolBar()->textView()->becomeFirstResponder());
    ui::Keyboard::sharedInstance().typeText("收到了吗");
    ui::Keyboard::sharedInstance().pressReturn();
    KSChatMessagePtr failed;
    const bool refused = settleUntil([&] {
        // The lambda runs on each turn and keeps the message object itself. The same object is
        // used afterwards to find its cell and to see its state go from 2, refused, to 3, sent.
        for (const auto& message : screen->dataSource()->getAllMessages()) {
            const auto text = std::dynamic_pointer_cast<KSTextElement>(message->firstElement());
            if (text && text->text() == "收到了吗") {
                failed = message;
            }
        }
        return failed && failed->messageState() == 2;
    });
    ASSERT_TRUE(refused);
    // Counted after the refusal, so it does not matter whether the host keeps refused messages.
    // The later checks build on it: one more for the retried text, two more once the place has
    // gone out.
    const size_t keptBefore = server.chatHost().messages().size();
    server.chatHost().setRefuseMessages(false);
    // Putting the keyboard away changes how much of the table is in sight. The second and the
    // layout let that finish before the visible cells are searched.
    screen->bottomToolBar()->textView()->resignFirstResponder();
    advanceBy(1);
    window->layoutIfNeeded();
    std::shared_ptr<KSBaseCell> failedCell;
    for (const auto& cell : screen->tableView()->visibleCells()) {
        // Matched by the message object and not by text or position, so the retry goes to the cell
        // that shows exactly the refused message.
        if (const auto row = std::dynamic_pointer_cast<KSBaseCell>(cell); row && row->item() == failed) {
            failedCell = row;
        }
    }
    ASSERT_TRUE(failedCell);
    ASSERT_TRUE(failedCell->resendButton());
    EXPECT_FALSE(failedCell->resendButton()->isHidden());
    // This does not send yet: it brings up a sheet, and the message goes out once "重试" is chosen
    // there.
    failedCell->reSend();
    advanceBy(1);
    settle();
    const auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_TRUE(sheets.front()->tapButtonWithTitle("重试"));
    // The refused message object itself turns to sent, and the host then has exactly one message
    // more. A retry that made a second message would leave this one at 2, and one that sent twice
    // would show in the count.
    ASSERT_TRUE(settleUntil([&] { return failed->messageState() == 3; }));
    ASSERT_EQ(server.chatHost().messages().size(), keptBefore + 1);
    EXPECT_NE(server.chatHost().messages().back().text.find("收到了吗"), std::string::npos);

    // The place screen from the input bar: the member's position is sent with its map picture.
    screen->bottomToolBar()->extensionButtonTouchUp();
    // The position button sits behind the bar's extension button, so the panel is opened first and
    // given a second to come up.
    advanceBy(1);
    screen->bottomToolBar()->positionBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    const auto map = std::dynamic_pointer_cast<KSMapPositionViewController>(navigation->topViewController());
    ASSERT_TRUE(map);
    device::Location here;
    here.latitude = 39.9925;
    here.longitude = 116.3065;
    // Injected once the place screen is on top, so that it is there to receive the position. Its
    // action button then sends what it has.
    device::LocationManager::injectLocation(here);
    advanceBy(1);
    map->actionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(settleUntil([&] { return server.chatHost().messages().size() == keptBefore + 2; }));
    const auto place = server.chatHost().messages().back().text;
    EXPECT_NE(place.find("lat="), std::string::npos);
    EXPECT_NE(place.find("/staticmap/"), std::string::npos);
    ASSERT_TRUE(settleUntil([&] {
        const auto last = screen->dataSource()->getAllMessages().back();
        return last->lastElementAs<KSLocationElement>() && last->messageState() == 3;
    }));
    // After sending, the place screen has taken itself off the stack and the conversation is on
    // top again.
    EXPECT_EQ(navigation->topViewController(), screen);
}

// Voices are played through the real play list and player with short files, so the order of the
// start notices shows which voices it picked on its own.
TEST_F(KSChatMucDialogueViewControllerTest, TappedVoicesPlayOnThroughUnheardOnesAndStopInTheBackground) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    // Four voices after the history: unheard, heard, the member's own, unheard.
    struct Voice {
        std::string id;
        bool heard, outgoing;
    };
    // Tapping voice-a has to lead to voice-d: voice-b is passed over as already heard and voice-c
    // as the member's own. The table therefore needs at least one of each between two unheard
    // ones.
    const Voice voices[] = {
        {"voice-a", false, false}, {"voice-b", true, false}, {"voice-c", false, true}, {"voice-d", false, false}};
    std::vector<KSChatMessagePtr> added;
    const double now = dialogueNowMillis() / 1000;
    for (size_t i = 0; i < std::size(voices); ++i) {
        // Each voice is a real file given one second of sound, so the five seconds waited after a
        // tap are enough for two of them to play to the end.
        const auto bytes = audiotest::spxBytes(1);
        const auto path = data.path() / (voices[i].id + ".spx");
        ASSERT_TRUE(base::AtomicFile::write(path, std::span<const uint8_t>(bytes)));
        auto element = std::make_shared<KSAudioElement>();
        element->setElementId(voices[i].id);
        element->setAudioUrl(path.string());
        element->setAudioDuration(1);
        auto message = std::make_shared<KSChatDialogueMessage>();
        message->addContentElement(element);
        message->setTargetUserId("200000002");
        message->setIsSend(voices[i].outgoing);
        // A read status of 1 marks a voice as heard; the play-on after a tap goes to voices with 0
        // that came from the other side.
        message->setReadStatus(voices[i].heard ? 1 : 0);
        message->setMessageState(3);
        // Keys, times and object ids all rise with i, so the four keep the table's order in the
        // list and none is taken for a duplicate of another. The time is in seconds, unlike the
        // ledger's.
        message->setMsgKey(std::to_string(9000000000 + i));
        message->setTimeStamp(now + static_cast<double>(i));
        message->setObjectId(900 + i);
        added.push_back(message);
    }
    screen->addChatMessagesWithChatDialogObjects(added, false, false, false, {});
    AudioManager::sharedInstance()->setAudioPlayer(AudioManager::defaultAudioPlayer());
    std::vector<std::string> started;
    // Collects the ids in the order the play list starts them; the notice's object is the element
    // id as a string. The lambda writes to `started` by reference, which is why that list is
    // declared ahead of the token.
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        KSAudioPlayListManager::KSChatAudioStartPlayNotification, [&](const base::Notification& notification) {
            if (const auto id = notification.objectAs<std::string>()) {
                started.push_back(*id);
            }
        });
    // Makes a receive cell by hand for the message and calls the screen's cell listener with it,
    // as the table's own cell would. The row need not be in sight, so no scrolling can disturb the
    // order under test.
    const auto tap = [&](const KSChatMessagePtr& message) {
        auto cell = KSTableViewCell::make<KSAudioReceiveCell>(ui::TableViewCellStyle::Default,
                                                              std::string(KSAudioReceiveCell::kClassName));
        cell->setObject(std::make_shared<KSChatMessageRow>(message));
        screen->cells().messageCellRequestToToggleAudioPlaying(*cell, message->lastElementAs<KSAudioElement>());
    };

    tap(added[0]);
    advanceBy(5);
    settle();
    EXPECT_EQ(started, (std::vector<std::string>{"voice-a", "voice-d"}));
    EXPECT_FALSE(KSAudioPlayListManager::sharedInstance()->playingElementId());

    // A heard voice plays alone.
    started.clear();
    tap(added[1]);
    advanceBy(5);
    settle();
    EXPECT_EQ(started, std::vector<std::string>{"voice-b"});

    // Going to the background silences a voice mid-play.
    started.clear();
    tap(added[0]);
    // Two tenths into a one-second voice, so it is surely still playing. The two assertions after
    // it prove that, as silence after the background notice would mean nothing if the voice had
    // ended by itself.
    advanceBy(0.2);
    settle();
    ASSERT_EQ(started, std::vector<std::string>{"voice-a"});
    ASSERT_TRUE(AudioManager::sharedInstance()->playing());
    base::NotificationCenter::defaultCenter().post(base::kApplicationDidEnterBackgroundNotification);
    settle();
    EXPECT_FALSE(AudioManager::sharedInstance()->playing());
    EXPECT_FALSE(KSAudioPlayListManager::sharedInstance()->playingElementId());
    // The play list is shared by the whole process, so it is emptied here to keep the four voices
    // out of later tests.
    KSAudioPlayListManager::sharedInstance()->clearAll();
}

TEST_F(KSChatMucDialogueViewControllerTest, TheWallsConversationStartsEachTextWithItsActivityTag) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto accounts = KSChatPublicAccountManager::sharedInstance();
    accounts->loadAllPublicAccounts();
    // The account has to be known before the conversation opens, since the activity tag belongs to
    // this account's conversation. Loading goes on after the call returns, hence the wait.
    ASSERT_TRUE(settleUntil([&] { return accounts->getPublicAccountWithId("630000003").has_value(); }));
    // Opens the account's conversation as a single chat, "NO" for the group, and adds the activity
    // parameter only when there is one. That leaves the tag's text as the one difference between
    // the two openings.
    const auto openWall = [&](std::optional<std::string> activity) {
        base::Dictionary params{{"uid", base::Value("630000003")},
                                {"name", base::Value("凯沃墙")},
                                {"domain", base::Value("talk.kelvor.com")},
                                {"group", base::Value("NO")}};
        if (activity) {
            params.set("kelvorwallActivityID", base::Value(*activity));
        }
        return open(std::move(params));
    };

    // The tag waits in the field with the caret after it; the text sent carries it, and the field gets it again.
    auto screen = openWall("毕业季");
    ASSERT_TRUE(screen);
    const auto& field = screen->bottomToolBar()->textView();
    EXPECT_EQ(field->text(), "#毕业季#");
    EXPECT_TRUE(field->isFirstResponder());
    // Two signs and three characters, each one unit long, put the caret at 5, right behind the
    // tag. Text typed there follows it directly, which gives "#毕业季#我来了" below.
    EXPECT_EQ(field->selectedRange().location, 5u);
    ui::Keyboard::sharedInstance().typeText("我来了");
    ui::Keyboard::sharedInstance().pressReturn();
    ASSERT_TRUE(settleUntil([&] { return !server.chatHost().messages().empty(); }));
    EXPECT_NE(server.chatHost().messages().back().text.find("#毕业季#我来了"), std::string::npos);
    settle();
    EXPECT_EQ(screen->bottomToolBar()->textView()->text(), "#毕业季#");

    // The member clears the field and leaves; opened again without an activity: an empty tag with the caret
    // between its signs.
    screen->bottomToolBar()->textView()->setText("");
    // The field was emptied first because leaving a conversation keeps its unsent text. Had the
    // old tag still stood there, the second opening could have brought it back instead of the
    // empty one.
    screen.reset();
    screen = openWall(std::nullopt);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->bottomToolBar()->textView()->text(), "##");
    // Position 1 in "##" lies between the two signs, so the member can type a tag's name at once.
    EXPECT_EQ(screen->bottomToolBar()->textView()->selectedRange().location, 1u);
}

// Her conversation with a microphone that hears speech, the bar switched to the record button.
std::shared_ptr<KSChatMucDialogueViewController> KSChatMucDialogueViewControllerTest::openLiNaToTalk() {
    // The permission, the sound source, the player and the recorder are all process-wide and are
    // set before the screen opens, so the first hold finds them ready. A null screen is passed
    // back for the caller to assert on, and the bar is touched only when there is one.
    media::AudioSession::sharedInstance().setRecordPermission(true);
    media::Microphone::setSource(media::PcmAudio{8000, 1, audiotest::speechLike(100, 8000)});
    const auto audio = AudioManager::sharedInstance();
    audio->setAudioPlayer(AudioManager::defaultAudioPlayer());
    audio->setAudioRecorder(AudioManager::defaultAudioRecorder());
    auto screen = openLiNa();
    if (screen) {
        screen->bottomToolBar()->inputButtonTouchUp();
    }
    return screen;
}

TEST_F(KSChatMucDialogueViewControllerTest, HoldingToTalkSendsTheVoiceThroughTheChatHost) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto audio = AudioManager::sharedInstance();
    const auto screen = openLiNaToTalk();
    ASSERT_TRUE(screen);
    const auto& bar = screen->bottomToolBar();
    bar->recordButton()->sendActionsForControlEvents(ui::ControlEventTouchDown);
    // The recorder starts on a worker, so the hold has to last until it reports state 3. Letting
    // go earlier is the too-short case of the next test.
    ASSERT_TRUE(runUntil([&] { return audio->recordState() == 3; }));
    // The three seconds held after the recorder runs are what the host must see as playtime='3'.
    advanceBy(3);
    bar->recordButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    ASSERT_TRUE(settleUntil([&] {
        // Each turn also moves time on a little, so that steps of the sending which wait on a
        // timer get ahead while the network work settles.
        advanceBy(0.1);
        const auto sent = server.chatHost().messages();
        return !sent.empty() && sent.back().text.find("<voice") != std::string::npos;
    }));
    EXPECT_NE(server.chatHost().messages().back().text.find("playtime='3'"), std::string::npos)
        << server.chatHost().messages().back().text;
    ASSERT_TRUE(settleUntil([&] {
        const auto last = screen->dataSource()->getAllMessages().back();
        return last->isSend() && last->lastElementAs<KSAudioElement>() && last->messageState() == 3;
    }));
}

// The recorder starts on a worker; released before that start came back, the hold recorded nothing: the overlay
// says it was too short, and neither an upload nor a voice message is sent.
TEST_F(KSChatMucDialogueViewControllerTest, AVoiceReleasedBeforeTheRecorderRunsIsNotSent) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNaToTalk();
    ASSERT_TRUE(screen);
    const auto& bar = screen->bottomToolBar();
    const auto rows = screen->dataSource()->getAllMessages().size();
    // What a start that has opened the file but not yet come back leaves there.
    const auto left = KSChatRecordManager::recordFilePath(1);
    std::filesystem::create_directories(left.parent_path());
    ASSERT_TRUE(base::AtomicFile::write(left, std::string_view()));
    {
        // Keeps the global queue from running while it lives, so the recorder's start cannot come
        // back however long the button is held. The three seconds held show that it is the missing
        // start, and not a short touch, that makes the hold count as too short.
        testsupport::GlobalQueueHold hold;
        bar->recordButton()->sendActionsForControlEvents(ui::ControlEventTouchDown);
        advanceBy(3);
        bar->recordButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        // Short enough for the overlay still to be up; it is expected to have gone by itself after
        // the longer wait below.
        advanceBy(0.3);
        const auto& overlay = bar->recordManager()->recordVoiceView();
        EXPECT_EQ(overlay->alertLabel()->text(), "录音时间太短");
        EXPECT_FALSE(overlay->alertLabel()->isHidden());
        EXPECT_TRUE(overlay->window());
    }
    // With the queue free again, the late start does come through, and the recorder has to end up
    // at rest rather than go on recording with nobody holding the button.
    ASSERT_TRUE(runUntil([] { return AudioManager::sharedInstance()->recordState() == 0; }));
    advanceBy(1.5);
    settle();
    EXPECT_FALSE(bar->recordManager()->recordVoiceView()->window()) << "the overlay stayed up";
    EXPECT_EQ(screen->dataSource()->getAllMessages().size(), rows);
    const auto requests = server.requests();
    // A voice is uploaded before its message goes out, so the rows and the host's messages alone
    // could miss an upload. The request log is searched for it separately.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& request) { return request.method == "talk/voiceUploadBin2"; }),
              0);
    for (const auto& message : server.chatHost().messages()) {
        EXPECT_EQ(message.text.find("<voice"), std::string::npos) << message.text;
    }
}

TEST_F(KSChatMucDialogueViewControllerTest, TheMembersChosenBackgroundFillsTheView) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto picture = base::AtomicFile::read(testsupport::sourcePath("resources") / "introduced_1.png");
    ASSERT_TRUE(picture);
    // Saved before the screen opens, as the screen takes its background while it is being built.
    // The picture is stored as the bytes of the file, with both flags marking it as the member's
    // own and not a repeating pattern.
    KCDataPersistenceAssistant::saveChatBackgroundInfo(
        base::Value(base::Dictionary{{"isPatternImage", base::Value(false)},
                                     {"isUserDefine", base::Value(true)},
                                     {"image", base::Value(*picture)}}));
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    const auto& background = screen->chosenBackground();
    ASSERT_TRUE(background);
    EXPECT_TRUE(background->image());
    EXPECT_EQ(background->superview(), screen->view());
    EXPECT_EQ(background->frame(), screen->view()->bounds());
    // The saved choice is also held in a cache that outlives the test, so it is dropped here to
    // keep later conversations on their usual background.
    KCDataPersistenceAssistant::clearChatBackgroundInfoCache();
}

TEST_F(KSChatMucDialogueViewControllerTest, LeavingKeepsTheUnsentTextAndTellsTheSessionList) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    int sentNotices = 0;
    // Counts the notices that tell the session list of a sent message. Nothing is sent in this
    // test, so leaving must not post one, although it does save the text.
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        KSChatMucDialogueViewController::kSentMessageNotification, [&](const base::Notification&) { ++sentNotices; });
    auto screen = openLiNa();
    ASSERT_TRUE(screen);
    screen->bottomToolBar()->textView()->setText("还没写完");
    // Called directly, without taking the screen off the stack: the saving hangs on the view's
    // going away and not on the screen's end. The saved text is therefore checked while the screen
    // is still alive.
    screen->viewWillDisappear(false);
    EXPECT_EQ(sentNotices, 0);
    const auto saved = KNChatMucInputStateManager::sharedInstance()->inputStateForSessionId("200000002");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->inputText(), "还没写完");
    // The session summary is the newest shown message.
    EXPECT_EQ(
        KCUserSession::serviceForTesting<KSChatSessionService>()->getSessionByTargetUserId("200000002")->messageContent,
        "我先进去占座了");

    // Opened again, the text is back in the field.
    navigation.reset();
    // The first screen is let go before the second opens, so the text seen there has to come from
    // the saved state and not from the old field.
    screen.reset();
    screen = openLiNa();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->bottomToolBar()->textView()->text(), "还没写完");
}

TEST_F(KSChatMucDialogueViewControllerTest, PullingPagesTheStoreThenTheServer) {
    // Thirty more of 李娜's messages lie on the server, older than the ones the member will have stored.
    for (int i = 1; i <= 30; ++i) {
        // Seeded before the sign-in, with times in milliseconds one second apart: the first lies
        // at 1600000001000 and the thirtieth at 1600000030000. They are thus older than the other
        // messages and in a known order among themselves.
        server.chatHost().ledger().seed(kDialogueLiNa, "李娜", kDialogueXiaoMing,
                                        "<font>旧消息" + std::to_string(i) + "</font>", 1600000000000.0 + i * 1000.0,
                                        true);
    }
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Opening asks for the latest messages; their answer ends any pull, so the member pulls once it is in.
    struct LatestHeard : KSChatControllerDelegate {
        // Atomic because the answer is told on the chat's own thread while the test reads the
        // count on the main one.
        std::atomic<int> answers = 0;
        void chatControllerDidReceiveLatestMessages(const std::optional<std::vector<KSChatMessagePtr>>&,
                                                    const KSChatSessionPtr&) override {
            ++answers;
        }
    };
    const auto latest = std::make_shared<LatestHeard>();
    // Added before the screen opens. The screen asks for the latest messages as it opens, and an
    // answer that came before this delegate was there would be waited for in vain.
    KCUserSession::current()->chatController().addDelegate(latest);
    auto screen = openLiNa();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settleUntil([&] { return latest->answers > 0; }));
    // An empty answer is told on the chat's thread, where this delegate hears it before the screen's part of it
    // is posted: the screen takes it in before the member pulls.
    settle();
    KCUserSession::current()->chatController().removeDelegate(latest);
    const size_t first = screen->dataSource()->getAllMessages().size();
    ASSERT_LE(first, static_cast<size_t>(KSChatMucDialogueViewController::kStorePageSize));

    // Nothing older is stored: the server is asked for 16 before the oldest key, once, however often the
    // member pulls while it is pending.
    const size_t queriesBefore = server.chatHost().received("iq").size();
    screen->paging().triggerPullToRefresh();
    EXPECT_TRUE(screen->dataSource()->loadMoreItem()->isTriggered());
    // The second pull comes while the first is still pending and must not lead to a second
    // request. The count rising by exactly one, checked once the load item is no longer triggered,
    // proves it.
    screen->paging().triggerPullToRefresh();
    ASSERT_TRUE(settleUntil([&] { return !screen->dataSource()->loadMoreItem()->isTriggered(); }));
    EXPECT_EQ(server.chatHost().received("iq").size(), queriesBefore + 1);
    const size_t afterServer = screen->dataSource()->getAllMessages().size();
    // The server has thirty older messages, so a full page comes back and the list grows by
    // exactly one page. Fewer would mean messages lost or merged on the way in.
    EXPECT_EQ(afterServer, first + KSChatMucDialogueViewController::kServerPageSize);

    // A send that never finished before the screen opens again shows as failed.
    const auto stored = storedWithLiNa();
    ASSERT_GE(stored.size(), afterServer);
    const auto stale = stored.front();
    // Writes state 1, sending, straight into the store, as if the client had ended before the host
    // answered. Opening the conversation again must turn it into 2, so the row offers a retry
    // instead of seeming to be under way for good.
    KCUserSession::serviceForTesting<KSMessageService>()->updateMessageStateForMessageWithLocalMessageId(
        stale->objectId(), 1);

    // Opened again: 15 from the store, then the older stored ones 15 at a time, without asking the server.
    navigation.reset();
    screen.reset();
    screen = openLiNa();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->dataSource()->getAllMessages().size(), 15u);
    EXPECT_EQ(KCUserSession::serviceForTesting<KSMessageService>()
                  ->getMessageWithLocalMessageId(stale->objectId())
                  ->messageState(),
              2u);
    screen->paging().triggerPullToRefresh();
    // Checked without settling, since a page from the store is listed within the pull itself. If
    // the first opening showed 5 messages, the server page made it 21, and this pull adds the 6
    // beyond the first 15. Had it shown 15, there would be 31, and 30 would be listed.
    EXPECT_EQ(screen->dataSource()->getAllMessages().size(), std::min<size_t>(30, afterServer));
    EXPECT_FALSE(screen->dataSource()->loadMoreItem()->isTriggered());
    settle();
    // The same number as before the screen was opened again: as long as the store had older
    // messages to give, no further query went out.
    EXPECT_EQ(server.chatHost().received("iq").size(), queriesBefore + 1);
    std::set<uint64_t> ids;
    for (const auto& message : screen->dataSource()->getAllMessages()) {
        // The insertion reports false for an id already in the set. A page that overlapped the one
        // above it would be caught here, even if the row count happened to be right.
        EXPECT_TRUE(ids.insert(message->objectId()).second) << "listed twice: " << message->msgKey();
    }
}

TEST_F(KSChatMucDialogueViewControllerTest, PhotosCardsAndForwardsGoThroughTheChatHost) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // A message to forward comes with the route; the member confirms it when the conversation shows.
    const auto forwarded = storedWithLiNa().front();
    // The message to forward is left in a static place before the route opens, because the route's
    // dictionary does not carry it. The screen takes it over and then asks the member.
    KSChatMucDialogueViewController::setPendingForwardMessage(forwarded);
    // This id is beyond 32 bits: cut down to them it would become 101, and the messages would go
    // to another conversation.
    auto screen = open(base::Dictionary{{"uid", base::Value("4294967397")}, {"name", base::Value("张伟")}});
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->forwardedMessage());
    ASSERT_TRUE(answerAlert(std::string(KSChatMucDialogueViewController::kForwardQuestion), "是"));
    // Confirming uses the message up, so showing the conversation again does not ask a second
    // time.
    EXPECT_FALSE(screen->forwardedMessage());
    ASSERT_TRUE(settleUntil([&] { return server.chatHost().messages().size() == 1; }));

    // A name card after the member says "确定"; "取消" sends nothing.
    KCFriendItem card;
    card.uid = 200000002;
    card.userName = "李娜";
    screen->cardListener().selectFriend(card);
    // The refusal is checked through the running totals: the forward makes one message at the
    // host, the confirmed card two and the photo three. A card sent in spite of "取消" would push
    // the last total to four.
    ASSERT_TRUE(answerAlert("确定发送李娜的名片到当前聊天", "取消"));
    screen->cardListener().selectFriend(card);
    ASSERT_TRUE(answerAlert("确定发送李娜的名片到当前聊天", "确定"));
    ASSERT_TRUE(settleUntil([&] { return server.chatHost().messages().size() == 2; }));
    EXPECT_NE(server.chatHost().messages().back().text.find("200000002"), std::string::npos);

    // A photo chosen in the client's picker and confirmed in its editor: upright within 1024 pixels, one JPEG for
    // photo and thumbnail.
    const auto photo =
        pickertest::putInLibrary(data.path() / "library", testsupport::sourcePath("resources") / "introduced_1.png");
    ASSERT_TRUE(photo);
    screen->barListener().bottomBarDidSelectPicture(*screen->bottomToolBar(), 0);
    // The picker is driven step by step, and each step waits with the function passed in. Using
    // settleUntil there keeps the chat moving while the picker and its editor are on screen.
    ASSERT_TRUE(pickertest::choose([&](const std::function<bool()>& done) { return settleUntil(done); }, *photo));
    ASSERT_TRUE(settleUntil([&] {
        const auto all = screen->dataSource()->getAllMessages();
        return !all.empty() && std::dynamic_pointer_cast<KSPhotoElement>(all.back()->firstElement()) &&
               all.back()->messageState() == 3;
    }));
    EXPECT_EQ(server.chatHost().messages().size(), 3u);
    // A cancelled pick sends nothing.
    const size_t rows = screen->dataSource()->getAllMessages().size();
    screen->barListener().bottomBarDidSelectPicture(*screen->bottomToolBar(), 0);
    ASSERT_TRUE(pickertest::cancel([&](const std::function<bool()>& done) { return settleUntil(done); }));
    advanceBy(1);
    settle();
    // The picker has to be gone as well, not just the row count unchanged, since a picker still on
    // screen could yet send something.
    EXPECT_FALSE(pickertest::shownPicker());
    EXPECT_EQ(screen->dataSource()->getAllMessages().size(), rows);
    EXPECT_TRUE(screen->hasSentMessages());
}

TEST_F(KSChatMucDialogueViewControllerTest, VoicesCountTheirSecondsAndLinksOfferTheirActions) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    KSChatMessagePtr voiceMessage;
    for (const auto& message : screen->dataSource()->getAllMessages()) {
        if (message->lastElementAs<KSAudioElement>()) {
            voiceMessage = message;
        }
    }
    ASSERT_TRUE(voiceMessage);
    const auto voice = voiceMessage->lastElementAs<KSAudioElement>();
    // The voice must start out unheard, or the stored status checked after the start would prove
    // nothing.
    ASSERT_NE(voiceMessage->readStatus(), 1);

    // The play list starts it: it plays, is heard for good, and counts its seconds until it ends.
    base::NotificationCenter::defaultCenter().post(KSAudioPlayListManager::KSChatAudioStartPlayNotification,
                                                   std::make_shared<std::string>(voice->elementId()));
    settle();
    EXPECT_EQ(screen->voice().playingAudioElement(), voice);
    // The state is 2 while the voice plays and 0 when it is at rest. The element is shared with
    // the row, so the cell can show both the state and the seconds from it.
    EXPECT_EQ(voice->audioState(), 2);
    // Read from the store and not from the shown message, because the heard mark has to survive
    // closing the conversation.
    EXPECT_EQ(KCUserSession::serviceForTesting<KSMessageService>()
                  ->getMessageWithLocalMessageId(voiceMessage->objectId())
                  ->readStatus(),
              1);
    advanceBy(2);
    // The count goes up once a second while the voice is playing, so two seconds give 2. The end
    // notice sets it back to 0, and the next playing starts afresh.
    EXPECT_EQ(voice->timePlayed(), 2);
    base::NotificationCenter::defaultCenter().post(KSAudioPlayListManager::KSChatAudioEndPlayNotification,
                                                   std::make_shared<std::string>(voice->elementId()));
    settle();
    EXPECT_EQ(voice->audioState(), 0);
    EXPECT_EQ(voice->timePlayed(), 0);
    EXPECT_FALSE(screen->voice().playingAudioElement());

    // A phone number: the sheet titled without +86.
    KSTextReceiveCell cell(ui::TableViewCellStyle::Default, "KSTextReceiveCell");
    // The link is given as the cell would report it. The scheme and the country prefix both come
    // off, and the bare number serves as the sheet's title as well as the text copied.
    screen->cells().messageCellLinkClicked(cell, "tel://+8613800000002");
    advanceBy(1);
    const auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets.front()->title(), "13800000002");
    EXPECT_TRUE(sheets.front()->tapButtonWithTitle("复制"));
    advanceBy(1);
    EXPECT_EQ(ui::Pasteboard::general().string(), "13800000002");
}

TEST_F(KSChatMucDialogueViewControllerTest, AnAnimatedEmoticonIsSentAndPlaysInItsRow) {
    KNEmotionCacheManager::sharedInstance();
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    const auto cartoon = KNEmotionMap::sharedInstance().emotions(KNEmotion::kTypeLuoxiaohei);
    ASSERT_FALSE(cartoon.empty());
    // The emoticon is named by its escape code, taken from the map and not written out here, so
    // the test follows whatever set the client carries.
    screen->barListener().bottomBarSendGifEmotionMessage(*screen->bottomToolBar(), cartoon.front().escapeCode());
    ASSERT_TRUE(settleUntil([&] {
        const auto all = screen->dataSource()->getAllMessages();
        // Waits for the message's own type: this kind of emoticon is sent as a message of its own
        // and not as text with a code in it.
        return !all.empty() && std::dynamic_pointer_cast<KSChatBigEmotionMessage>(all.back());
    }));
    const auto& items = screen->dataSource()->messageSectionItems();
    const auto path =
        ui::IndexPath::forRow(static_cast<int>(items.size() - 1), KSChatDialogueDataSource::kMessageSection);
    // The table has cells only for rows in sight, so the new row is scrolled in and laid out
    // before its cell is asked for. The row number comes from the section's items, which is what
    // the table counts.
    screen->tableView()->scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::Bottom, false);
    window->layoutIfNeeded();
    const auto cell = std::dynamic_pointer_cast<KSGifEmotionSendCell>(screen->tableView()->cellForRowAtIndexPath(path));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->frame().size.height, 146);
    // Decoded on its own queue, the animation reaches the row.
    ASSERT_TRUE(settleUntil([&] {
        const auto image = cell->gifImageView()->animatedImage();
        return image && image->isGif();
    }));
    EXPECT_FALSE(cell->gifImageView()->isHidden());
    // The picture stands alone in its row: the ordinary bubble is hidden while the animation's
    // view is shown.
    EXPECT_TRUE(cell->bubbleImageView()->isHidden());
    ASSERT_TRUE(settleUntil([&] { return server.chatHost().messages().size() == 1; }));
}

TEST_F(KSChatMucDialogueViewControllerTest, ANameCardOpensTheHomeOfItsPerson) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Puts the recording screen in place of the real one for this route. The test then sees which
    // parameters the conversation opened it with, without loading anybody's home page.
    KNControllerFactory::registerControllerWithURL(
        "userhome", KNControllerClass::of<KSChatMucDialogueOpenedScreen>("KSChatMucDialogueOpenedScreen"));
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    const auto cardMessage = std::make_shared<KSChatNameCardMessage>();
    auto card = std::make_shared<KSNameCardElement>();
    // Beyond 32 bits: the id is kept whole.
    card->nameCardUserId = "4294967397";
    card->nameCardType = "0";
    cardMessage->addContentElement(card);
    KSTextReceiveCell cell(ui::TableViewCellStyle::Default, "KSTextReceiveCell");
    cell.setObject(std::make_shared<KSChatMessageRow>(cardMessage));
    screen->cells().messageCellRequestToNameCardClick(cell);
    const auto opened = std::dynamic_pointer_cast<KSChatMucDialogueOpenedScreen>(navigation->viewControllers().back());
    ASSERT_TRUE(opened);
    // Read back as 64 bits. An id squeezed into 32 bits on its way from the card's string to the
    // route would arrive as 101.
    EXPECT_EQ(opened->opened["fid"].asInt64(), 4294967397);
}

TEST_F(KSChatMucDialogueViewControllerTest, GroupsTakeTheirRoomAndTheBellShowsWhenPushIsOff) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto rooms = KCUserSession::serviceForTesting<KNChatMucService>();
    ASSERT_TRUE(rooms);
    auto room = std::make_shared<KNChatMucRoom>("88001");
    room->setRoomName("周末去爬山");
    // An ordinary room, unlike the ones saved with kLocationGroupType further down, so no group
    // profile comes into play.
    room->setRoomType(1);
    rooms->saveMucRoom(room);
    KNControllerFactory::registerControllerWithURL(
        "KNChatMucSettingViewController",
        KNControllerClass::of<KSChatMucDialogueOpenedScreen>("KSChatMucDialogueOpenedScreen"));

    // "yes" in lower case is no group.
    auto single = open(
        base::Dictionary{{"uid", base::Value("88001")}, {"name", base::Value("x")}, {"group", base::Value("yes")}});
    ASSERT_TRUE(single);
    // Only "YES" as written here makes a group. Anything else, such as the same word in lower
    // case, opens a single chat even when the id belongs to a known room.
    EXPECT_FALSE(single->isGroupChat());
    navigation.reset();
    single.reset();

    const auto screen = open(base::Dictionary{
        {"uid", base::Value("88001")}, {"name", base::Value("旧名字")}, {"group", base::Value("YES")}});
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isGroupChat());
    // The route brought an outdated name, and the stored room's name wins over it. That is why the
    // room is saved before the screen opens.
    EXPECT_EQ(screen->navBar()->title(), "周末去爬山");
    EXPECT_TRUE(screen->settingButton()->isEnabled());
    // Private pictures go from one member to another, so their button is hidden in a group.
    EXPECT_TRUE(screen->bottomToolBar()->privetePicButton()->isHidden());

    // The push answer for this conversation: the bell shows exactly while push is off.
    screen->chatNews().chatControllerDidGetPushStatus(false, screen->currentSession());
    // The answer is handed to the delegate directly, but the bell changes in work posted
    // afterwards, so each answer has to settle before it is checked.
    settle();
    EXPECT_FALSE(screen->bellButton()->isHidden());
    screen->chatNews().chatControllerDidGetPushStatus(true, screen->currentSession());
    settle();
    EXPECT_TRUE(screen->bellButton()->isHidden());

    screen->settingButtonTouchUp();
    const auto settings =
        std::dynamic_pointer_cast<KSChatMucDialogueOpenedScreen>(navigation->viewControllers().back());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->opened["targetUserId"].asString(), "88001");
    // Passed on as the string "YES", the same form in which this screen itself takes its group
    // parameter.
    EXPECT_EQ(settings->opened["isGroup"].asString(), "YES");
    // Back goes to the stack's root, whatever lies between.
    screen->backButtonAction();
    advanceBy(1);
    // With the settings page still on top, one step back would leave two screens. A single one
    // means the whole stack was unwound to its root.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(KSChatMucDialogueViewControllerTest, AMessageThatGetsItsKeyMovesToItsPlace) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    const auto all = screen->dataSource()->getAllMessages();
    // With three or more rows, a move from the front to the end cannot be mistaken for a mere swap
    // of neighbours.
    ASSERT_GE(all.size(), 3u);
    const auto first = all.front();
    const std::string newest = all.back()->msgKey();
    // The oldest row learns a key after the newest one: it sorts to the end.
    const std::string key = std::to_string(std::stoll(newest) + 1);
    // The object id says which row is meant, and the key and the time are what it learns. The key
    // is the newest one plus one, computed as a number, so the row has to leave the front and
    // become the last.
    screen->msgKeyUpdated(key, all.back()->timeStamp() + 1, first->objectId());
    settle();
    EXPECT_EQ(screen->dataSource()->getAllMessages().back()->objectId(), first->objectId());
    EXPECT_EQ(first->msgKey(), key);
    // An empty key changes nothing.
    const auto before = screen->dataSource()->getAllMessages();
    screen->msgKeyUpdated("", 1, before.front()->objectId());
    settle();
    // Compares the message objects in their order, so a replaced message or a moved row would show
    // as well as a missing one.
    EXPECT_EQ(screen->dataSource()->getAllMessages(), before);
}

// A group room of the member's, stored as the room service keeps it.
void dialogueSaveRoom(const std::string& id, const std::string& name, uint32_t type) {
    // Assertions of this kind need a void function and leave only that function, so the tests call
    // it inside ASSERT_NO_FATAL_FAILURE. The room has to be saved after the sign-in, as the
    // service belongs to the session, and before its conversation is opened.
    const auto rooms = KCUserSession::serviceForTesting<KNChatMucService>();
    ASSERT_TRUE(rooms);
    auto room = std::make_shared<KNChatMucRoom>(id);
    room->setRoomName(name);
    room->setRoomType(type);
    rooms->saveMucRoom(room);
}

// A text from the other member to the room, with n giving both its object id and its words: n = 21
// becomes id 900021 and "第21条". Different numbers therefore make messages that cannot be taken for
// one another. A caller that needs another sender or type sets it afterwards.
KSChatMessagePtr dialogueGroupText(const std::string& roomId, int n) {
    auto message = std::make_shared<KSChatDialogueMessage>();
    message->setTargetUserId(roomId);
    message->setFromUserId("200000002");
    message->setObjectId(900000 + static_cast<uint64_t>(n));
    auto text = std::make_shared<KSTextElement>();
    text->setText("第" + std::to_string(n) + "条");
    message->addContentElement(text);
    return message;
}

TEST_F(KSChatMucDialogueViewControllerTest, ABusyGroupSuggestsTurningPushOffUnderTheBar) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(dialogueSaveRoom("88002", "班级群", 1));
    const auto sessions = KCUserSession::serviceForTesting<KSChatSessionService>();
    // A session row has to exist before its unread count can be changed, and this greeting creates
    // it. The row is written later than the call returns, hence the wait for it.
    auto greeting = dialogueGroupText("88002", 0);
    greeting->setTelType(2);
    sessions->updateSessionWithChatMessage(greeting, true);
    ASSERT_TRUE(settleUntil([&] { return sessions->getSessionByTargetUserId("88002") != nullptr; }));
    // 41 unread is set straight on the session, before the conversation opens, because the hint is
    // decided from the count found on opening.
    sessions->updateSession(sessions->getSessionByTargetUserId("88002"),
                            [](KSChatSession& session) { session.unreadCount = 41; });

    const auto screen = open(base::Dictionary{{"uid", base::Value("88002")}, {"group", base::Value("YES")}});
    ASSERT_TRUE(screen);
    const auto& bar = screen->hints().topHintView();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(screen->isPushOn());
    // Decided on the next turn: 41 unread with push on.
    ASSERT_TRUE(settleUntil([&] { return bar->messageTip() == KSChatMucDialogueTopHintView::kTipPushOff; }));
    EXPECT_FALSE(bar->isHidden());
    // The bar sits 44 below the top, right under the navigation bar, and spans the whole width.
    EXPECT_EQ(bar->frame(), gfx::Rect({0, 44}, {screen->view()->bounds().size.width, 44}));
    EXPECT_EQ(bar->textLabel()->text(), "消息过多，可以关闭消息通知避免打扰");
    EXPECT_TRUE(ui::Snapshot::writePng(ui::Snapshot::view(*screen->view(), 2), "chat_dialogue_hint_bar.png"));

    // Its close button hides it; leaving hides it too.
    bar->closeButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->messageTip(), KSChatMucDialogueTopHintView::kTipNone);

    // Bursts: the first 21 only set the checkpoint; 21 more within 2 s suggest it; 21 after 3 s do not.
    int n = 0;
    // n is counted on across all bursts, so each message is new to the screen and none is dropped
    // as one it already has.
    const auto receive = [&](int count) {
        for (int i = 0; i < count; ++i) {
            screen->chatNews().chatControllerDidReceiveNewMessage(dialogueGroupText("88002", ++n));
        }
        settle();
    };
    receive(21);
    EXPECT_EQ(bar->messageTip(), KSChatMucDialogueTopHintView::kTipNone);
    advanceBy(3);
    // These 21 arrive three seconds after the checkpoint, too slow for a burst, and they move the
    // checkpoint forward. From there 20 more are still one too few, and the single one after them
    // completes the 21 that bring the hint.
    receive(21);
    EXPECT_EQ(bar->messageTip(), KSChatMucDialogueTopHintView::kTipNone);
    receive(20);
    EXPECT_EQ(bar->messageTip(), KSChatMucDialogueTopHintView::kTipNone);
    receive(1);
    EXPECT_EQ(bar->messageTip(), KSChatMucDialogueTopHintView::kTipPushOff);
    // With push off nothing is counted.
    bar->setMessageTip(KSChatMucDialogueTopHintView::kTipNone);
    screen->pushStatusChanged(false);
    // 42 messages at once are two full bursts and would have brought the hint while push was on.
    // The tip is cleared just before, so any hint seen now would be a new one.
    receive(42);
    EXPECT_EQ(bar->messageTip(), KSChatMucDialogueTopHintView::kTipNone);
}

TEST_F(KSChatMucDialogueViewControllerTest, ALocationGroupOffersItsTipsAndFollowsTheGroup) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(dialogueSaveRoom("7002", "五道口美食群", KNChatMucRoom::kLocationGroupType));
    // The test and the loader share this one object. Changing it between two openings changes what
    // the next screen is told, which is how the second half turns the member into an
    // administrator.
    auto profile = std::make_shared<KSChatDialogueGroupProfile>();
    profile->item = std::make_shared<KNGroupItem>();
    profile->item->groupId = 7002;
    profile->item->groupImageHeadUrl = "http://img.kelvor.test/heads/7002.jpg";
    profile->memberCount = 3;
    int asked = 0;
    KSChatMucDialogueViewController::setGroupProfileLoader(
        [&](int64_t groupId, auto completion, auto /*failed*/) -> KSChatDialogueGroupProfilePtr {
            ++asked;
            EXPECT_EQ(groupId, 7002);
            base::mainQueue().async([completion, profile] { completion(profile); });
            return nullptr;
        });
    KNControllerFactory::registerControllerWithURL(
        "KNGroupQRController", KNControllerClass::of<KSChatMucDialogueOpenedScreen>("KSChatMucDialogueOpenedScreen"));

    // A member of a 3-member group: the QR tip once; a tap opens the group's QR code.
    auto screen = open(base::Dictionary{{"uid", base::Value("7002")}, {"group", base::Value("YES")}});
    ASSERT_TRUE(screen);
    const auto bar = screen->hints().topHintView();
    ASSERT_TRUE(settleUntil([&] { return bar->messageTip() == KSChatMucDialogueTopHintView::kTipShareQRCode; }));
    EXPECT_EQ(asked, 1);
    screen->hintListener().topHintViewTapped(*bar);
    // Tapping uses the hint up: it is gone at once and does not come back when the member returns
    // from the QR code.
    EXPECT_EQ(bar->messageTip(), KSChatMucDialogueTopHintView::kTipNone);
    const auto qr = std::dynamic_pointer_cast<KSChatMucDialogueOpenedScreen>(navigation->viewControllers().back());
    ASSERT_TRUE(qr);
    EXPECT_EQ(qr->opened["groupId"].asInt64(), 7002);
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(bar->messageTip(), KSChatMucDialogueTopHintView::kTipNone);

    // An administrator while the head is the default: the head tip, whose tap uploads the picked picture.
    profile->adminIds = {static_cast<int64_t>(kDialogueXiaoMing)};
    // The head's address is what tells a default picture from one of the group's own. Both changes
    // are made while no new screen is open yet, so the next one sees an administrator and a
    // default head together from the start.
    profile->item->groupImageHeadUrl = "http://img.kelvor.test/lbsgroup/default_head.png";
    navigation.reset();
    screen.reset();
    screen = open(base::Dictionary{{"uid", base::Value("7002")}, {"group", base::Value("YES")}});
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settleUntil(
        [&] { return screen->hints().topHintView()->messageTip() == KSChatMucDialogueTopHintView::kTipGroupHead; }));
    EXPECT_EQ(screen->hints().topHintView()->textLabel()->text(), "上传你的群头像，吸引更多帅哥美女");
    const auto head =
        pickertest::putInLibrary(data.path() / "library", testsupport::sourcePath("resources") / "introduced_1.png");
    ASSERT_TRUE(head);
    // The tap opens the picture picker, and what is chosen there is uploaded as the group's head.
    // The wait below is for the message shown after a successful upload, so the request is surely
    // in the server's log when it is searched.
    screen->hintListener().topHintViewTapped(*screen->hints().topHintView());
    ASSERT_TRUE(pickertest::choose([&](const std::function<bool()>& done) { return settleUntil(done); }, *head));
    ASSERT_TRUE(settleUntil([&] {
        const auto hud = ui::HUD::HUDForView(*screen->view());
        return hud && hud->labelText() == KSChatMucDialogueViewController::kGroupHeadUpdated;
    }));
    const auto requests = server.requests();
    const auto upload = std::find_if(requests.begin(), requests.end(), [](const server::ReceivedRequest& r) {
        return r.method == "lbsgroup/updateGroupHeadPhoto";
    });
    ASSERT_NE(upload, requests.end());
    // Acted on: the head tip is not offered again by this screen.
    EXPECT_FALSE(screen->hints().isDefaultGroupHeadImage());

    // The group handed over: the profile is asked again. Left: the list is rebuilt. Another group: nothing.
    const int before = asked;
    // The list's data source is compared by identity. The same object means the notice was
    // ignored, and another one means the list was built anew.
    const auto source = screen->dataSource();
    auto other = std::make_shared<KNGroupItem>();
    other->groupId = 5;
    base::NotificationCenter::defaultCenter().post(KSChatMucDialogueViewController::kQuitGroupNotification, other);
    EXPECT_EQ(screen->dataSource(), source);
    base::NotificationCenter::defaultCenter().post(KSChatMucDialogueViewController::kTransferGroupNotification,
                                                   profile->item);
    // Handing the group over can change who administers it, so the profile is fetched once more.
    // The notice about group 5 before it added nothing to the count.
    EXPECT_EQ(asked, before + 1);
    // Left from the group's page over the conversation: going back from the page leads past the conversation.
    const auto list = KNBaseViewController::make<KNNavigationViewController>();
    const auto page = KNBaseViewController::make<KNNavigationViewController>();
    navigation->setViewControllers({list, screen, page}, false);
    settle();
    base::NotificationCenter::defaultCenter().post(KSChatMucDialogueViewController::kQuitGroupNotification,
                                                   profile->item);
    EXPECT_NE(screen->dataSource(), source);
    // The conversation is taken out from between the other two while the page on top stays where
    // it is. Popping would have closed the page the member is looking at.
    EXPECT_EQ(navigation->viewControllers(), (ui::NavigationController::Stack{list, page}));
    KSChatMucDialogueViewController::setGroupProfileLoader({});
}

// The feed screen's side of the share card: the local ids it is told to follow.
class KSChatNewsFeedAlertWatcher final : public KSChatNewsFeedAlertDelegate {
public:
    // Collects the ids in the order they are announced. The tests read from their number how many
    // messages a share has set off.
    void newsFeedNativeViewObserveSendingStatus(uint64_t localId) override { followed.push_back(localId); }
    std::vector<uint64_t> followed;
};

// At most one of the three flags is set in a case. With none set, the card is expected to show its
// text as a block of its own above the comment field.
struct KSChatNewsFeedAlertCase {
    const char* name;
    std::optional<std::string> imageUrl;
    int type;
    bool textOnPicture; // the album's count over the picture
    bool textBeside;    // beside the picture, from its top
    bool noText;
};

TEST_F(KSChatMucDialogueViewControllerTest, TheShareCardPreviewsTheItemByItsKind) {
    const std::string picture = server.apiUrl() + "/nothing.jpg";
    const KSChatNewsFeedAlertCase cases[] = {
        {"blog without picture", std::nullopt, 601, false, false, false},
        {"link beside its picture", picture, 103, false, true, false},
        {"album count on the picture", picture, 709, true, false, false},
        {"album without text", picture, 104, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a fresh dimming window, so a card from the case before cannot
        // influence the position or the picture of this one.
        testsupport::restart<BlockBackground>();
        const auto alert = KSChatNewsFeedAlert::alertViewWith("分享给<b>李娜</b>", std::string("  周末游记 "),
                                                              std::string("这是一段文字"), c.imageUrl, c.type);
        // The title went in with blanks on both sides and has to be shown without them.
        EXPECT_EQ(alert->nameLabel()->text(), "周末游记");
        if (c.noText) {
            EXPECT_FALSE(alert->descriptionLabel());
        } else if (c.textOnPicture) {
            // Here the text is a child of the picture view itself and moves with it. For the link
            // it is checked against the picture's frame instead, level with its top and 12 to its
            // right.
            EXPECT_EQ(alert->descriptionLabel()->superview().get(), alert->pictureView().get());
        } else if (c.textBeside) {
            EXPECT_EQ(alert->descriptionLabel()->frame().y(), alert->pictureView()->frame().y());
            EXPECT_EQ(alert->descriptionLabel()->frame().x(), alert->pictureView()->frame().maxX() + 12);
            EXPECT_TRUE(alert->iconView());
        } else {
            // A 75-high block at the margin; the comment field 12 below it.
            const gfx::Rect text = alert->descriptionLabel()->frame();
            EXPECT_EQ(text.x(), 14);
            EXPECT_EQ(text.height(), 75);
            EXPECT_EQ(alert->chatText()->frame().y(), text.maxY() + 12);
        }
        alert->show();
        advanceBy(1);
        // Two short titles share one row: "取消" left, "发送" right.
        const double width = alert->view()->frame().width();
        // The buttons are found by tag, 1 for "取消" and 2 for "发送"; the sharing test taps them by
        // the same numbers.
        const auto cancel = alert->view()->viewWithTag(1);
        const auto send = alert->view()->viewWithTag(2);
        ASSERT_TRUE(cancel && send);
        EXPECT_EQ(cancel->frame().y(), send->frame().y());
        // With a card 300 wide this gives 129 + 33 = 162. With 301 the half of 259 is rounded down
        // to 129, so the button still starts on a whole point.
        EXPECT_EQ(send->frame().x(), std::floor((width - 42) / 2) + 33);
        EXPECT_EQ(alert->view()->center().y, std::floor(BlockBackground::sharedInstance()->bounds().height() / 2));
        if (c.type == 103) {
            EXPECT_TRUE(ui::Snapshot::writePng(ui::Snapshot::view(*BlockBackground::sharedInstance(), 2),
                                               "chat_share_feed_alert.png"));
        }
        // Typing stops at 2000 UTF-16 units.
        EXPECT_TRUE(alert->shouldChangeCharactersInRange(*alert->chatText(), {1999, 0}, "a"));
        // One character added at 1999 makes 2000, which is still allowed; at 2000 it would make
        // 2001. The range passed in stands for the length already typed, so no long text has to be
        // put into the field.
        EXPECT_FALSE(alert->shouldChangeCharactersInRange(*alert->chatText(), {2000, 0}, "a"));
        alert->dismissWithClickedButtonIndex(0, false);
        // Closed without animation, the card gives up its view at once, and no time has to pass
        // before this check.
        EXPECT_FALSE(alert->view());
    }
}

TEST_F(KSChatMucDialogueViewControllerTest, AShownShareCardDoesNotKeepItsDelegate) {
    // The feed screen keeps the card; a card keeping the screen would keep both for good.
    const auto alert = KSChatNewsFeedAlert::alertViewWith("分享给李娜", std::string("周末游记"),
                                                          std::string("山顶的日出"), std::nullopt, 601);
    auto watcher = std::make_shared<KSChatNewsFeedAlertWatcher>();
    const std::weak_ptr<KSChatNewsFeedAlertWatcher> weak = watcher;
    alert->setNewsFeedDelegate(watcher);
    alert->show();
    watcher.reset();
    // The test's own reference was the last strong one. If the card, which is on screen at this
    // point, held its delegate strongly, the weak pointer would still be alive here.
    EXPECT_TRUE(weak.expired());
    // The delegate is already gone when the card closes, so this also shows that closing copes
    // without one.
    alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(KSChatMucDialogueViewControllerTest, SharingSendsTheItemThenTheCommentASecondLater) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const size_t before = server.chatHost().messages().size();
    const auto session =
        KCUserSession::serviceForTesting<KSChatSessionService>()->getSessionByTargetUserId("200000002");
    ASSERT_TRUE(session);
    // Makes the item's message for the session, fills in its source, shows the card with it,
    // writes the comment and taps the button with the given tag. The card does not keep its
    // delegate, so the watcher is returned and the caller holds it; otherwise the announced ids
    // would be lost with it.
    const auto shareBlog = [&](const std::string& comment, int button) {
        auto element = KCUserSession::current()->chatController().newMessageForSendingWithClass(
            KSNewsFeedStatusElement(), *session);
        auto status = std::static_pointer_cast<KSNewsFeedStatusElement>(element);
        status->fromNewsFeedType = 601;
        status->fromNewsFeedSourceId = 7001;
        status->fromNewsFeedUserId = 200000003;
        status->fromNewsFeedUserName = "张伟";
        status->statusTitle = "周末游记";
        auto alert = KSChatNewsFeedAlert::alertViewWith("分享给李娜", status->statusTitle, std::string("山顶的日出"),
                                                        std::nullopt, 601);
        alert->setChatMessage(element);
        auto watcher = std::make_shared<KSChatNewsFeedAlertWatcher>();
        alert->setNewsFeedDelegate(watcher);
        alert->show();
        alert->chatText()->setText(comment);
        std::static_pointer_cast<ui::Button>(alert->view()->viewWithTag(button))
            ->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        return watcher;
    };

    // "取消" sends nothing.
    const auto cancelled = shareBlog("不发了", 1);
    // Longer than the second a comment waits, so that neither the item nor a delayed comment could
    // still be on its way when the count is checked.
    advanceBy(2);
    settle();
    EXPECT_TRUE(cancelled->followed.empty());
    EXPECT_EQ(server.chatHost().messages().size(), before);

    // A comment follows the item by one second, as a text of its own.
    const auto sent = shareBlog("  一起去吧 ", 2);
    ASSERT_TRUE(settleUntil([&] { return server.chatHost().messages().size() == before + 1; }));
    // Both ids are announced while the host has only the item, so the feed screen can follow the
    // comment before it goes out. They differ because item and comment are two messages.
    ASSERT_TRUE(settleUntil([&] { return sent->followed.size() == 2; }));
    EXPECT_NE(sent->followed[0], sent->followed[1]);
    EXPECT_NE(server.chatHost().messages().back().text.find("feed_to_talk"), std::string::npos);
    advanceBy(0.5);
    settle();
    EXPECT_EQ(server.chatHost().messages().size(), before + 1);
    // The half second before was still too early for the comment. Together the two steps make 1.1
    // seconds, just past the delay.
    advanceBy(0.6);
    ASSERT_TRUE(settleUntil([&] { return server.chatHost().messages().size() == before + 2; }));
    const std::string comment = server.chatHost().messages().back().text;
    EXPECT_NE(comment.find("一起去吧"), std::string::npos);
    // The words are there but not with the blanks around them, so the comment was trimmed before
    // it was sent.
    EXPECT_EQ(comment.find("  一起去吧 "), std::string::npos);

    // A blank comment: only the item. The member's own share leaves the session's unread count alone.
    settle();
    // Taken after the earlier share has settled. A share is written to the session as a message
    // too, and this makes sure the member's own message does not count as unread.
    const int32_t unread =
        KCUserSession::serviceForTesting<KSChatSessionService>()->getSessionByTargetUserId("200000002")->unreadCount;
    const auto blank = shareBlog("   ", 2);
    ASSERT_TRUE(settleUntil([&] { return server.chatHost().messages().size() == before + 3; }));
    advanceBy(2);
    settle();
    EXPECT_EQ(server.chatHost().messages().size(), before + 3);
    // Trimmed, the comment is empty, so just the item is announced. The two seconds before this
    // would have brought out a delayed comment.
    EXPECT_EQ(blank->followed.size(), 1u);
    EXPECT_EQ(
        KCUserSession::serviceForTesting<KSChatSessionService>()->getSessionByTargetUserId("200000002")->unreadCount,
        unread);
}

TEST_F(KSChatMucDialogueViewControllerTest, ATappedPhotoOpensTheListsPhotosFullScreen) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    const auto picked =
        pickertest::putInLibrary(data.path() / "library", testsupport::sourcePath("resources") / "introduced_1.png");
    ASSERT_TRUE(picked);
    screen->barListener().bottomBarDidSelectPicture(*screen->bottomToolBar(), 0);
    ASSERT_TRUE(pickertest::choose([&](const std::function<bool()>& done) { return settleUntil(done); }, *picked));
    std::vector<std::shared_ptr<KSPhotoElement>> photos;
    ASSERT_TRUE(settleUntil([&] {
        // The list is gathered anew on each turn, since the wait may look many times. It ends at
        // two photos, the one already in the history and the one just sent, with the new one
        // acknowledged.
        photos.clear();
        for (const auto& message : screen->dataSource()->getAllMessages()) {
            if (const auto photo = message->lastElementAs<KSPhotoElement>()) {
                photos.push_back(photo);
            }
        }
        return photos.size() == 2 && photos.back()->messageState() == 3;
    }));

    KSTextReceiveCell cell(ui::TableViewCellStyle::Default, "KSTextReceiveCell");
    // An element the list does not hold opens nothing.
    screen->cells().messageCellRequestToShowLargePhoto(cell, std::make_shared<KSPhotoElement>());
    EXPECT_FALSE(navigation->presentedViewController());
    screen->cells().messageCellRequestToShowLargePhoto(cell, photos.back());
    advanceBy(1);
    const auto presented = std::dynamic_pointer_cast<KNNavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(presented);
    const auto viewer = std::dynamic_pointer_cast<KSChatMucPhotoViewController>(presented->viewControllers().front());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->currentPhotoIndex(), 1u);
    // The index counts from zero and the label from one, so the second of two photos is index 1
    // and reads "2/2".
    EXPECT_EQ(viewer->pageLabel()->text(), "2/2");
    ASSERT_EQ(viewer->photoUrlStrings().size(), 2u);
    // Each page's address is its large picture's; the member's own photo shows from its file.
    EXPECT_EQ(viewer->photoUrlStrings()[1], photos.back()->largeUrl().value_or(""));
    EXPECT_TRUE(runUntil([&] { return viewer->pageView(1) && viewer->pageView(1)->image(); }));
    EXPECT_TRUE(ui::Snapshot::writePng(ui::Snapshot::view(*viewer->view(), 2), "chat_photo_viewer.png"));

    // "转发": the forward picker takes the viewer's place with a copy of the shown photo.
    viewer->forwardButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settle();
    advanceBy(1);
    const auto picker = std::dynamic_pointer_cast<KNNavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(picker);
    const auto friends = std::dynamic_pointer_cast<KNChatMucFriendsViewController>(picker->viewControllers().front());
    ASSERT_TRUE(friends);
    ASSERT_TRUE(friends->forwardMsg());
    const auto forwarded = friends->forwardMsg()->lastElementAs<KSPhotoElement>();
    ASSERT_TRUE(forwarded);
    // The picker gets a copy with the same address. Sending it sets states and ids on the copy,
    // and the photo in this conversation stays as it is.
    EXPECT_NE(forwarded, photos.back());
    EXPECT_EQ(forwarded->largeUrl(), photos.back()->largeUrl());
    EXPECT_TRUE(friends->forwardMsg()->isSend());
    navigation->dismissModalViewControllerAnimated(false);

    // A tap on the page closes the viewer.
    screen->cells().messageCellRequestToShowLargePhoto(cell, photos.front());
    advanceBy(1);
    const auto again = std::dynamic_pointer_cast<KNNavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(again);
    std::dynamic_pointer_cast<KSChatMucPhotoViewController>(again->viewControllers().front())
        ->dismissModalViewController();
    advanceBy(1);
    EXPECT_FALSE(navigation->presentedViewController());
}

// 李娜's private picture of `seconds`, stored on the server and pushed into the chat; its resource id.
std::string dialoguePushPrivatePicture(server::StandInServer& server, int seconds, const std::string& key) {
    // The picture is first stored at the server, which answers with a resource id, and the chat
    // then carries nothing but that id. `key` makes the picture's address different for each call.
    // An empty result means that no id came within ten seconds, so callers should check it where
    // they depend on it.
    auto store = std::make_shared<KCPrivateMsgRequest>();
    // Kept by the answer itself: an answer after the wait must not reach a finished call.
    auto stored = std::make_shared<std::string>();
    store->setOnCompletion(
        [stored](const base::Value& reply) { *stored = reply["resource_id"].asString().value_or(""); });
    store->storeSecretMessageOfUrl(server.imageUrl() + "/photo/secret_" + key + ".jpg", seconds);
    // The store is a real request to the stand-in: wait for its answer while running the main loop.
    base::RunLoop::main().runUntil(
        [&] {
            dialoguetest::settleChat();
            return !stored->empty();
        },
        10.0);
    const std::string resource = *stored;
    auto entry = server.chatHost().ledger().seed(kDialogueLiNa, "李娜", kDialogueXiaoMing,
                                                 "<img resourseid='" + resource + "'/>", dialogueNowMillis(), false);
    std::string stanza = entry.stanza;
    const auto type = stanza.find("type='dialog'");
    // The ledger writes an ordinary dialog stanza, and this turns it into the private kind before
    // it is pushed. 13 is the length of type='dialog', so exactly that attribute is replaced and
    // the rest stays.
    if (type != std::string::npos) {
        stanza.replace(type, 13, "type='secret'");
    }
    EXPECT_TRUE(server.chatHost().push(kDialogueXiaoMing, stanza));
    return resource;
}

TEST_F(KSChatMucDialogueViewControllerTest, APrivatePictureIsHeldOpenCountedDownAndReported) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    const std::string resource = dialoguePushPrivatePicture(server, 3, "a");
    ASSERT_FALSE(resource.empty());
    // Fetched in advance: the seconds and the picture.
    std::shared_ptr<KSPrivatePhotoElement> photo;
    ASSERT_TRUE(settleUntil([&] {
        const auto all = screen->dataSource()->getAllMessages();
        photo = all.empty() ? nullptr : std::dynamic_pointer_cast<KSPrivatePhotoElement>(all.back()->lastElement());
        // The chat message has brought just the resource id. The seconds and the picture's address
        // come from the server afterwards, so the row can appear before the picture is ready to be
        // opened.
        return photo && photo->remainSeconds() == 3 && photo->imageUrl();
    }));
    screen->scrollToBottom(false);
    advanceBy(0.5);
    // Looks the row up anew each time, after a layout, because the table may give the message
    // another cell once its state has changed. That is why the check at the end asks again instead
    // of using the first cell.
    const auto pictureRow = [&] {
        screen->tableView()->layoutIfNeeded();
        for (const auto& visible : screen->tableView()->visibleCells()) {
            if (auto row = std::dynamic_pointer_cast<KSPrivatePicReceiveCell>(visible)) {
                return row;
            }
        }
        return std::shared_ptr<KSPrivatePicReceiveCell>();
    };
    const auto cell = pictureRow();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->timeLabel()->text(), "3");

    // Held: the viewer over everything, the seconds counting, the input bar and profiles locked.
    const gfx::Point bubble =
        cell->bubbleImageView()->convertPointTo(cell->bubbleImageView()->bounds().center(), nullptr);
    // The bubble's centre has been converted to the window, since the injected touch arrives there
    // and not in the cell. The touch passes through the real recognisers, which the next test
    // skips by calling the listener itself.
    ui::EventInjector input;
    input.down(bubble);
    input.wait(1.2);
    const auto viewer = screen->pictures().privatePictureView();
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(settleUntil([&] { return viewer->image() != nullptr; }));
    // A private picture is in state 1 while its seconds run, 2 once they are used up and 3 after a
    // capture. Both tests of private pictures and the reports from the other side work with these
    // numbers.
    EXPECT_EQ(photo->privatePhotoState(), 1u);
    EXPECT_TRUE(screen->pictures().shouldForbidShowUserHome());
    // While the picture is held open, the bar and the way to a member's page are locked, so a
    // second finger cannot lead away from it. Both have to be free again right after letting go.
    EXPECT_FALSE(screen->bottomToolBar()->isUserInteractionEnabled());
    writePicture(*window, "chat_private_picture_viewer");
    input.wait(1);
    EXPECT_EQ(viewer->secondsLabel()->text(), "2  ");
    // Let go after a second: the viewer closes, the countdown goes on.
    input.up();
    settle();
    EXPECT_FALSE(viewer->superview());
    EXPECT_FALSE(screen->pictures().shouldForbidShowUserHome());
    EXPECT_TRUE(screen->bottomToolBar()->isUserInteractionEnabled());
    // Letting go closes the view but does not stop the clock, so the picture cannot be kept by
    // looking at it in short holds.
    EXPECT_EQ(photo->privatePhotoState(), 1u);
    // The last second, then the tick that finds none left.
    advanceBy(2.5);
    settle();
    EXPECT_EQ(photo->privatePhotoState(), 2u);
    // Without its resource id the element can no longer ask for the picture, so the end is final
    // on this side too.
    EXPECT_FALSE(photo->resourceId());
    // The server heard of the opening, the sender of the end.
    ASSERT_TRUE(serverHeardOpening(resource));
    // Exactly one report, although the picture was fetched in advance and then opened: fetching
    // does not count as opening.
    EXPECT_EQ(server.log().forMethod("secretstatus/read").size(), 1u);
    ASSERT_TRUE(hostHeardReport("readsecret", resource));
    const auto gone = pictureRow();
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->statusLabel()->text(), KSPrivatePicReceiveCell::kDestroyed);
}

TEST_F(KSChatMucDialogueViewControllerTest, ACaptureWhileAPictureIsOpenIsReportedAndLeavingEndsTheCountdown) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto screen = openLiNa();
    ASSERT_TRUE(screen);
    // Nine seconds leave room for everything up to the capture, so the countdown cannot end on its
    // own and turn the state to 2 first.
    const std::string first = dialoguePushPrivatePicture(server, 9, "b");
    std::shared_ptr<KSPrivatePhotoElement> photo;
    ASSERT_TRUE(settleUntil([&] {
        const auto all = screen->dataSource()->getAllMessages();
        photo = all.empty() ? nullptr : std::dynamic_pointer_cast<KSPrivatePhotoElement>(all.back()->lastElement());
        return photo && photo->imageUrl();
    }));
    // The cell is made by hand and the listener is called directly, so the picture opens without a
    // touch being held through the steps that follow.
    KSPrivatePicReceiveCell cell(ui::TableViewCellStyle::Default, "KSPrivatePicReceiveCell");
    cell.setObject(std::make_shared<KSChatMessageRow>(screen->dataSource()->getAllMessages().back()));
    screen->cells().messageCellRequestToViewPrivatePhoto(cell);
    ASSERT_TRUE(settleUntil([&] { return photo->privatePhotoState() == 1; }));

    // In the background a screenshot is no capture of the picture.
    device::ScreenCapture::inject();
    settle();
    // The picture was open and its time running, but the application was not active. The state
    // therefore stays at 1, even though the viewer is no longer on the window.
    EXPECT_EQ(photo->privatePhotoState(), 1u);
    EXPECT_FALSE(KSPrivatePictureView::findOnWindow(window));
    // From here on the application counts as active. The picture is opened once more, and the same
    // injected screenshot now has to be taken as a capture.
    base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Active);
    screen->cells().messageCellRequestToViewPrivatePhoto(cell);
    settle();

    // The system reports a screenshot: captured, reported, closed.
    device::ScreenCapture::inject();
    settle();
    EXPECT_EQ(photo->privatePhotoState(), 3u);
    EXPECT_FALSE(KSPrivatePictureView::findOnWindow(window));
    EXPECT_TRUE(hostHeardReport("capturesreensecret", first));

    // A second picture left mid-countdown: leaving the conversation reports it destroyed.
    const std::string second = dialoguePushPrivatePicture(server, 9, "c");
    std::shared_ptr<KSPrivatePhotoElement> next;
    ASSERT_TRUE(settleUntil([&] {
        const auto all = screen->dataSource()->getAllMessages();
        next = all.empty() ? nullptr : std::dynamic_pointer_cast<KSPrivatePhotoElement>(all.back()->lastElement());
        // Until the second picture arrives, the list still ends with the first one, so the wait
        // must make sure it has found another element.
        return next && next != photo && next->imageUrl();
    }));
    cell.setObject(std::make_shared<KSChatMessageRow>(screen->dataSource()->getAllMessages().back()));
    screen->cells().messageCellRequestToViewPrivatePhoto(cell);
    ASSERT_TRUE(settleUntil([&] { return next->privatePhotoState() == 1; }));
    navigation.reset();
    window->setRootViewController(nullptr);
    // The hand-made cell holds the row and its message, so it is emptied along with the stack and
    // the window's root before the last pointer to the screen goes. The end of the countdown is
    // tied to the screen's end, which is meant to happen on the next line; `next` keeps the
    // element alive for the check.
    cell.setObject(nullptr);
    screen.reset();
    EXPECT_EQ(next->privatePhotoState(), 2u);
    EXPECT_TRUE(hostHeardReport("readsecret", second));
    // Asked again once it heard of the opening, the server no longer hands the picture out.
    ASSERT_TRUE(serverHeardOpening(second));
    auto ask = std::make_shared<KCPrivateMsgRequest>();
    int64_t status = 0;
    ask->setOnCompletion([&](const base::Value& reply) { status = reply["status"].asInt64().value_or(0); });
    // Asks the way the client asks before showing a picture. The wait for the opening report comes
    // first, because the server would otherwise still hand the picture out.
    ask->getResourceInfoById(second);
    ASSERT_TRUE(settleUntil([&] { return status != 0; }));
    EXPECT_EQ(status, 2);
}

// Whether a panel of the dimming window says `text`.
bool dialogueDimmedSays(const ui::View& view, std::string_view text) {
    // Goes through the view and all views below it, depth first, and stops at the first label
    // whose text matches exactly. A view that is not a label is simply searched further down.
    if (const auto* label = dynamic_cast<const ui::Label*>(&view); label && label->text() == text) {
        return true;
    }
    for (const auto& child : view.subviews()) {
        if (dialogueDimmedSays(*child, text)) {
            return true;
        }
    }
    return false;
}

TEST_F(KSChatMucDialogueViewControllerTest, APrivatePictureIsCheckedEditedAndSentThroughTheChatHost) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    // Draws a plain picture of exactly this size at scale 1, so its pixels equal the numbers
    // given, and takes it through the picker. The result is the editor when the picture was
    // accepted and null when it was refused.
    const auto pick = [&](gfx::Size size) {
        const auto context = gfx::Context::createImage(size, true, 1);
        context->setFillColor(gfx::Color::rgb255(120, 160, 90));
        context->fillRect({{0, 0}, size});
        const auto file = data.path() / "pick.png";
        EXPECT_TRUE(base::AtomicFile::write(file, *gfx::ImageEncoder::png(*context->image())));
        const auto name = pickertest::putInLibrary(data.path() / "library", file);
        EXPECT_TRUE(name);
        screen->barListener().bottomBarDidSelectPirvatePicture(*screen->bottomToolBar(), 1);
        // The tapped photo comes back at once; a refused one leaves the picker up for another choice.
        EXPECT_TRUE(name &&
                    pickertest::choose([&](const std::function<bool()>& done) { return settleUntil(done); }, *name));
        advanceBy(1);
        // A picker still up after a second means the picture was refused. It is cancelled here, so
        // the next size starts from the conversation again.
        if (pickertest::shownPicker()) {
            EXPECT_TRUE(pickertest::cancel([&](const std::function<bool()>& done) { return settleUntil(done); }));
            advanceBy(1);
            return std::shared_ptr<KSPrivatePictureEditViewController>();
        }
        return std::dynamic_pointer_cast<KSPrivatePictureEditViewController>(navigation->presentedViewController());
    };
    // Too small or too narrow: the member is told, no editor.
    for (const gfx::Size refused : {gfx::Size{239, 400}, gfx::Size{240, 481}}) {
        SCOPED_TRACE(testing::Message() << refused.width << "x" << refused.height);
        // A fresh dimming window for each size, so that the notice found afterwards was raised by
        // this picture and not by the one before.
        testsupport::restart<BlockBackground>();
        EXPECT_FALSE(pick(refused));
        EXPECT_TRUE(dialogueDimmedSays(*BlockBackground::sharedInstance(),
                                       KSChatMucDialogueViewController::kPrivatePictureTooLarge));
    }
    testsupport::restart<BlockBackground>();
    // The smallest picture that passes. 239 is one pixel short of its width, and 481 makes a
    // picture 240 wide one pixel too tall, so the two refused sizes mark both edges.
    const auto editor = pick({240, 480});
    ASSERT_TRUE(editor);
    // The picker's rows count from zero while the seconds start at one, so row 4 stands for 5
    // seconds, as the stored content shows below.
    editor->didSelectRow(*editor->timePicker(), 4, 0);
    editor->confirmButtonPressed();
    advanceBy(1);
    EXPECT_FALSE(navigation->presentedViewController());
    // Stored on the server with its seconds, then only its id in the chat.
    ASSERT_TRUE(settleUntil([&] { return !server.log().forMethod("secretstatus/store").empty(); }));
    const auto content = base::Json::read(server.log().forMethod("secretstatus/store").back().params.value("content"));
    ASSERT_TRUE(content);
    EXPECT_EQ((*content)["playtime"].asInt64(), 5);
    ASSERT_TRUE(settleUntil([&] {
        const auto all = screen->dataSource()->getAllMessages();
        return !all.empty() && std::dynamic_pointer_cast<KSChatSecretMessage>(all.back()) &&
               all.back()->messageState() == 3;
    }));
    EXPECT_NE(server.chatHost().messages().back().text.find("resourseid='res"), std::string::npos);

    // 李娜's reports: captured, then viewed to the end, which leaves the capture standing.
    const auto sent = screen->dataSource()->getAllMessages().back();
    const auto photo = std::dynamic_pointer_cast<KSPrivatePhotoElement>(sent->lastElement());
    ASSERT_TRUE(photo && photo->resourceId());
    // The reports that follow name the message by its key. Until the host has given it one, the
    // key is empty or "0", and a report built with that would match no message.
    ASSERT_TRUE(settleUntil([&] { return !sent->msgKey().empty() && sent->msgKey() != "0"; }));
    // Plays the other member's client: it takes an ordinary stanza that names this picture and
    // this message, changes its type to the kind of report and pushes it to the sender.
    const auto report = [&](std::string_view kind) {
        auto entry = server.chatHost().ledger().seed(kDialogueLiNa, "李娜", kDialogueXiaoMing,
                                                     "<img resourseid='" + *photo->resourceId() + "' msgkey='" +
                                                         sent->msgKey() + "'/>",
                                                     dialogueNowMillis(), false);
        std::string stanza = entry.stanza;
        stanza.replace(stanza.find("type='dialog'"), 13, "type='" + std::string(kind) + "'");
        ASSERT_TRUE(server.chatHost().push(kDialogueXiaoMing, stanza));
    };
    report("capturesreensecret");
    ASSERT_TRUE(settleUntil([&] { return photo->privatePhotoState() == 3; }));
    report("readsecret");
    advanceBy(1);
    settle();
    // The second report alone would have set the state to 2. A capture outranks it, so the sender
    // keeps seeing that the picture was captured.
    EXPECT_EQ(photo->privatePhotoState(), 3u);
    // Reports are never rows of their own.
    EXPECT_EQ(screen->dataSource()->getAllMessages().back(), sent);
}

TEST_F(KSChatMucDialogueViewControllerTest, ALocationGroupsRoomTakesTheGroupsProfileFromTheServer) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ChatModule::installDialogueTail();
    ASSERT_NO_FATAL_FAILURE(dialogueSaveRoom("7001", "北大校友群", KNChatMucRoom::kLocationGroupType));
    const auto screen = open(base::Dictionary{{"uid", base::Value("7001")}, {"group", base::Value("YES")}});
    ASSERT_TRUE(screen);
    ASSERT_TRUE(
        settleUntil([&] { return screen->hints().aGroupItem() && screen->hints().aGroupItem()->memberCount == 41; }));
    EXPECT_EQ(screen->hints().aGroupItem()->item->groupName, "北大校友群");
    // 王小明 created it: an administrator, whose own rows wear the hat.
    EXPECT_TRUE(screen->hints().isGroupAdministrator());
    KSTextSendCell cell(ui::TableViewCellStyle::Default, "KSTextSendCell");
    auto own = dialogueGroupText("7001", 1);
    // The helper writes the other member as the sender. The row has to be the signed-in member's
    // own, because it is his standing in the group that the hat reflects.
    own->setFromUserId("200000001");
    cell.setObject(std::make_shared<KSChatMessageRow>(own));
    EXPECT_TRUE(screen->cells().messageCellShouldShowGroupAdministratorHat(cell));
    // A big group with its own head: no suggestion.
    EXPECT_EQ(screen->hints().topHintView()->messageTip(), KSChatMucDialogueTopHintView::kTipNone);
}

TEST_F(KSChatMucDialogueViewControllerTest, AnUnreadableAnswerLeavesThePictureLockedUntilTheNextHold) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    std::vector<std::string> failures;
    const auto heard = base::NotificationCenter::defaultCenter().addObserver(
        KSPrivatePictureView::kDownloadedInfoFailed, [&](const base::Notification& notification) {
            const auto error = notification.objectAs<KCError>();
            failures.push_back(error ? error->titleForError() : std::string());
        });
    // Set before the picture is pushed, because the client asks for its seconds as soon as the
    // message arrives. Just the next answer is spoilt, so the later attempt gets a good one.
    server.faults().failNext("secretstatus/get", server::Fault::UnparsableBody);
    const std::string resource = dialoguePushPrivatePicture(server, 4, "d");
    ASSERT_TRUE(settleUntil([&] { return !failures.empty(); }));
    EXPECT_FALSE(failures[0].empty());
    const auto message = screen->dataSource()->getAllMessages().back();
    const auto photo = std::dynamic_pointer_cast<KSPrivatePhotoElement>(message->lastElement());
    ASSERT_TRUE(photo);
    // -1 stands for seconds that are not known yet, which differs from 0, none left. The row hides
    // its time label for it.
    EXPECT_EQ(photo->remainSeconds(), -1);
    screen->scrollToBottom(false);
    advanceBy(0.5);
    screen->tableView()->layoutIfNeeded();
    std::shared_ptr<KSPrivatePicReceiveCell> cell;
    for (const auto& visible : screen->tableView()->visibleCells()) {
        if (auto row = std::dynamic_pointer_cast<KSPrivatePicReceiveCell>(visible)) {
            cell = row;
        }
    }
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->timeLabel()->isHidden());

    // Holding it asks again; the picture opens at the next hold.
    const gfx::Point bubble =
        cell->bubbleImageView()->convertPointTo(cell->bubbleImageView()->bounds().center(), nullptr);
    ui::EventInjector input;
    input.down(bubble);
    input.wait(0.7);
    // This hold has nothing to show, so no viewer comes up. What it does is ask the server again,
    // and the answer is awaited after the finger has been lifted.
    EXPECT_FALSE(screen->pictures().privatePictureView());
    input.up();
    ASSERT_TRUE(settleUntil([&] { return photo->remainSeconds() == 4 && photo->imageUrl(); }));
    input.down(bubble);
    input.wait(0.7);
    // The seconds and the address are there now, so the same gesture opens the picture. The row
    // itself did not have to be reloaded or replaced for it.
    ASSERT_TRUE(settleUntil([&] { return photo->privatePhotoState() == 1; }));
    EXPECT_TRUE(screen->pictures().privatePictureView());
    input.up();
    // Seen to the end: the sender hears of it before the test lets the chat go.
    advanceBy(6);
    // Six seconds have passed, more than the picture's four, so the countdown ends although the
    // finger was lifted early.
    settle();
    EXPECT_EQ(photo->privatePhotoState(), 2u);
    ASSERT_TRUE(hostHeardReport("readsecret", resource));
}

} // namespace
