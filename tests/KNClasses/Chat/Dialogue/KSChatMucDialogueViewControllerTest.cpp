// The conversation screen against the stand-in's chat: opened by its route for 王小明's chat with 李娜, it
// shows the stored history, pages older messages from the store and then the server, sends typed text
// through the chat host and shows the answer that comes back; leaving it keeps the unsent text.

#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Dialogue/KNChatDialogueWiring.h"
#include "KNClasses/Chat/Dialogue/KNChatMucInputState.h"
#include "KNClasses/Chat/KNChatWiring.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucWiring.h"
#include "KNClasses/Shell/KSAppContext.h"
#include "KNClasses/Shell/KSShellWiring.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Shell/Screens/KNControllerInitInfo.h"
#include "KNClasses/Shell/Screens/KNNavigationController.h"
#include "tests/KNClasses/Chat/Dialogue/DialogueChatSettle.h"
#include "tests/KNClasses/Shell/Screens/ScreensFixture.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPCore.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "KLBaseLibs/KLBundle.h"
#include "KNClasses/Audio/KSAudioPlayListManager.h"
#include "KNClasses/Chat/Dialogue/KSGifEmotionCell.h"
#include "KNClasses/Chat/Dialogue/KSTextCell.h"
#include "KNClasses/Components/Gif/KNGifImage.h"
#include "KNClasses/Components/Table/KSBaseTableView.h"
#include "KNClasses/RichText/Emoticons/KNEmotionCacheManager.h"
#include "KNClasses/RichText/Emoticons/KNEmotionMap.h"
#include "core/KCConfig.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/device/ImagePicker.h"
#include "platform/net/Reachability.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/StyledLabel.h"
#include "server/StandInServer.h"

#include <gtest/gtest.h>

#include <chrono>

#include <set>

namespace {

// A screen that keeps what it was opened with.
class KSChatMucDialogueOpenedScreen : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    void initWithParams(const base::Value& params) override { opened = params; }
    base::Value opened;
};

// The host's clock for an answer written now.
double dialogueNowMillis() {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

constexpr uint64_t kDialogueXiaoMing = 200000001;
constexpr uint64_t kDialogueLiNa = 200000002;

class KSChatMucDialogueViewControllerTest : public testsupport::ScreensTest {
protected:
    void SetUp() override {
        net::Reachability::shared().resetForTesting();
        base::FileLocations::setShared(base::FileLocations(data.path()));
        ASSERT_TRUE(server.start());
        auto config = std::make_shared<KCConfig>();
        config->setTalkServerAddr("127.0.0.1");
        config->setTalkServerPort(static_cast<uint16_t>(server.port(server::Endpoint::Chat)));
        config->setApiURL(server.apiUrl());
        KCConfig::setGlobalConfig(config);
        KSAsycSocket::shared()->setEventObserver([] { base::RunLoop::main().wakeUp(); });
        server.chatHost().setObserver([] { base::RunLoop::main().wakeUp(); });
        KNChatWiring::install();
        KNChatMucWiring::install();
        KSChatMucDialogueViewController::registerClass();
        KNChatDialogueWiring::registerMessageCells();
        ui::StyledLabel::setBundlePath(KLBundle::resourcePath());
        ASSERT_TRUE(KNControllerFactory::registerControllerWithURL(std::string(KSChatMucDialogueViewController::kRoute),
                                                                   KSChatMucDialogueViewController::kClassName));
    }
    ~KSChatMucDialogueViewControllerTest() override {
        navigation.reset();
        KSAppContext::shareAppContext()->resetForUserLogout();
        KSAsycSocket::resetForTesting();
        KSNetControlCenter::resetForTesting();
        server.stop();
        KNChatMucInputStateManager::resetForTesting();
        KNControllerFactory::resetForTesting();
        KCMainUser::resetForTesting();
        KCConfig::setGlobalConfig(nullptr);
    }

    // Signed in and connected; the offline messages from 李娜 are stored.
    void signIn() {
        const auto session = server.signIn(kDialogueXiaoMing);
        auto user = KCMainUser::getInstance();
        user->setUserId(static_cast<int64_t>(kDialogueXiaoMing));
        user->setUserName(std::string("王小明"));
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        KSAppContext::shareAppContext()->initialForUserLogin();
        KSShellChat::get()->setSocketColdStart(true);
        KSShellChat::get()->forceRestartSession();
        ASSERT_TRUE(runUntil([&] {
            settle();
            return storedWithLiNa().size() >= 5;
        }));
    }

    void settle() { dialoguetest::settleChat(); }

    bool settleUntil(const std::function<bool()>& done) {
        return runUntil([&] {
            settle();
            return done();
        });
    }

    static KSMessageService::Messages storedWithLiNa() {
        const auto store = KSChatUserServices::messages();
        return store ? store->getLastMessagesWithUserId("200000001", "200000002", 100, true)
                     : KSMessageService::Messages{};
    }

    std::shared_ptr<KSChatMucDialogueViewController> open(base::Dictionary params) {
        auto screen = std::dynamic_pointer_cast<KSChatMucDialogueViewController>(
            KNControllerFactory::createControllerWithInfo(KNControllerInitInfo(
                std::string(KSChatMucDialogueViewController::kRoute),
                std::string(KNControllerInitInfo::kInitWithParams), base::Array{base::Value(std::move(params))}, 0)));
        EXPECT_TRUE(screen);
        if (screen) {
            navigation = KNNavigationController::create(screen);
            window->setRootViewController(navigation);
            window->layoutIfNeeded();
            settle();
        }
        return screen;
    }

    std::shared_ptr<KSChatMucDialogueViewController> openLiNa() {
        return open(base::Dictionary{{"uid", base::Value("200000002")},
                                     {"name", base::Value("李娜")},
                                     {"domain", base::Value("talk.kelvor.com")}});
    }

    // The texts of the message rows, oldest first (other kinds as "*").
    static std::vector<std::string> rowTexts(const KSChatMucDialogueViewController& screen) {
        std::vector<std::string> texts;
        for (const auto& message : screen.dataSource()->getAllMessages()) {
            const auto text = std::dynamic_pointer_cast<KSTextElement>(message->firstElement());
            texts.push_back(text ? text->text() : "*");
        }
        return texts;
    }

    // The alert on screen whose message is `text`, once shown, answered by a tap on the button of that title.
    bool answerAlert(const std::string& text, const std::string& button) {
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

    testsupport::TempDir data;
    server::StandInServer server;
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(KSChatMucDialogueViewControllerTest, TypedTextReachesTheChatHostAndTheAnswerComesBack) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->navBar()->title(), "李娜");
    EXPECT_FALSE(screen->isGroupChat());
    EXPECT_EQ(rowTexts(*screen),
              (std::vector<std::string>{"明天一起去图书馆吗？", "*", "我在门口等你", "*", "我先进去占座了"}));

    // The member types and presses the send key.
    const auto& field = screen->bottomToolBar()->textView();
    ASSERT_TRUE(field->becomeFirstResponder());
    ui::Keyboard::shared().typeText("好的(微笑)");
    ui::Keyboard::shared().pressReturn();
    EXPECT_EQ(field->text(), "");
    ASSERT_TRUE(settleUntil([&] { return !server.chatHost().messages().empty(); }));
    const auto sent = server.chatHost().messages().back();
    EXPECT_EQ(sent.from, kDialogueXiaoMing);
    EXPECT_NE(sent.text.find("好的(微笑)"), std::string::npos);
    // The host's acknowledgement marks the row sent; the bubble shows the picture of the code.
    ASSERT_TRUE(settleUntil([&] {
        const auto all = screen->dataSource()->getAllMessages();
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
    ASSERT_TRUE(server.chatHost().push(kDialogueXiaoMing, answer.stanza));
    ASSERT_TRUE(settleUntil([&] { return rowTexts(*screen).back() == "那我们明天见"; }));
    advanceBy(1);
    writePicture(*window, "chat_dialogue_li_na");
}

TEST_F(KSChatMucDialogueViewControllerTest, TheMembersChosenBackgroundFillsTheView) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto picture = base::AtomicFile::read(testsupport::sourcePath("resources") / "introduced_1.png");
    ASSERT_TRUE(picture);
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
    KCDataPersistenceAssistant::clearChatBackgroundInfoCache();
}

TEST_F(KSChatMucDialogueViewControllerTest, LeavingKeepsTheUnsentTextAndTellsTheSessionList) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    int sentNotices = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        KSChatMucDialogueViewController::kSentMessageNotification, [&](const base::Notification&) { ++sentNotices; });
    auto screen = openLiNa();
    ASSERT_TRUE(screen);
    screen->bottomToolBar()->textView()->setText("还没写完");
    screen->viewWillDisappear(false);
    EXPECT_EQ(sentNotices, 0);
    const auto saved = KNChatMucInputStateManager::sharedInstance()->inputStateForSessionId("200000002");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->inputText(), "还没写完");
    // The session summary is the newest shown message.
    EXPECT_EQ(KSChatUserServices::sessions()->getSessionByTargetUserId("200000002")->messageContent, "我先进去占座了");

    // Opened again, the text is back in the field.
    navigation.reset();
    screen.reset();
    screen = openLiNa();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->bottomToolBar()->textView()->text(), "还没写完");
}

TEST_F(KSChatMucDialogueViewControllerTest, PullingPagesTheStoreThenTheServer) {
    // Thirty more of 李娜's messages lie on the server, older than the ones the member will have stored.
    for (int i = 1; i <= 30; ++i) {
        server.chatHost().ledger().seed(kDialogueLiNa, "李娜", kDialogueXiaoMing,
                                        "<font>旧消息" + std::to_string(i) + "</font>", 1600000000000.0 + i * 1000.0,
                                        true);
    }
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto screen = openLiNa();
    ASSERT_TRUE(screen);
    const size_t first = screen->dataSource()->getAllMessages().size();
    ASSERT_LE(first, static_cast<size_t>(KSChatMucDialogueViewController::kStorePageSize));

    // Nothing older is stored: the server is asked for 16 before the oldest key, once, however often the
    // member pulls while it is pending.
    const size_t queriesBefore = server.chatHost().received("iq").size();
    screen->triggerPullToRefresh();
    EXPECT_TRUE(screen->dataSource()->loadMoreItem()->isTriggered());
    screen->triggerPullToRefresh();
    ASSERT_TRUE(settleUntil([&] { return !screen->dataSource()->loadMoreItem()->isTriggered(); }));
    EXPECT_EQ(server.chatHost().received("iq").size(), queriesBefore + 1);
    const size_t afterServer = screen->dataSource()->getAllMessages().size();
    EXPECT_EQ(afterServer, first + KSChatMucDialogueViewController::kServerPageSize);

    // A send that never finished before the screen opens again shows as failed.
    const auto stored = storedWithLiNa();
    ASSERT_GE(stored.size(), afterServer);
    const auto stale = stored.front();
    KSChatUserServices::messages()->updateMessageStateForMessageWithLocalMessageId(stale->objectId(), 1);

    // Opened again: 15 from the store, then the older stored ones 15 at a time, without asking the server.
    navigation.reset();
    screen.reset();
    screen = openLiNa();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->dataSource()->getAllMessages().size(), 15u);
    EXPECT_EQ(KSChatUserServices::messages()->getMessageWithLocalMessageId(stale->objectId())->messageState(), 2u);
    screen->triggerPullToRefresh();
    EXPECT_EQ(screen->dataSource()->getAllMessages().size(), std::min<size_t>(30, afterServer));
    EXPECT_FALSE(screen->dataSource()->loadMoreItem()->isTriggered());
    settle();
    EXPECT_EQ(server.chatHost().received("iq").size(), queriesBefore + 1);
    std::set<uint64_t> ids;
    for (const auto& message : screen->dataSource()->getAllMessages()) {
        EXPECT_TRUE(ids.insert(message->objectId()).second) << "listed twice: " << message->msgKey();
    }
}

TEST_F(KSChatMucDialogueViewControllerTest, PhotosCardsAndForwardsGoThroughTheChatHost) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // A message to forward comes with the route; the member confirms it when the conversation shows.
    const auto forwarded = storedWithLiNa().front();
    KSChatMucDialogueViewController::setPendingForwardMessage(forwarded);
    auto screen = open(base::Dictionary{{"uid", base::Value("4294967397")}, {"name", base::Value("张伟")}});
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->forwardedMessage());
    ASSERT_TRUE(answerAlert(std::string(KSChatMucDialogueViewController::kForwardQuestion), "是"));
    EXPECT_FALSE(screen->forwardedMessage());
    ASSERT_TRUE(settleUntil([&] { return server.chatHost().messages().size() == 1; }));

    // A name card after the member says "确定"; "取消" sends nothing.
    KCFriendItem card;
    card.uid = 200000002;
    card.userName = "李娜";
    screen->selectFriend(card);
    ASSERT_TRUE(answerAlert("确定发送李娜的名片到当前聊天", "取消"));
    screen->selectFriend(card);
    ASSERT_TRUE(answerAlert("确定发送李娜的名片到当前聊天", "确定"));
    ASSERT_TRUE(settleUntil([&] { return server.chatHost().messages().size() == 2; }));
    EXPECT_NE(server.chatHost().messages().back().text.find("200000002"), std::string::npos);

    // A photo from the library: upright within 1024 pixels, one JPEG for photo and thumbnail.
    device::ImagePicker::setPickedFile(testsupport::sourcePath("resources") / "introduced_1.png");
    screen->bottomBarDidSelectPicture(*screen->bottomToolBar(), 0);
    device::ImagePicker::setPickedFile(std::nullopt);
    ASSERT_TRUE(settleUntil([&] {
        const auto all = screen->dataSource()->getAllMessages();
        return !all.empty() && std::dynamic_pointer_cast<KSPhotoElement>(all.back()->firstElement()) &&
               all.back()->messageState() == 3;
    }));
    EXPECT_EQ(server.chatHost().messages().size(), 3u);
    // A cancelled pick sends nothing.
    const size_t rows = screen->dataSource()->getAllMessages().size();
    screen->bottomBarDidSelectPicture(*screen->bottomToolBar(), 0);
    settle();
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
    ASSERT_NE(voiceMessage->readStatus(), 1);

    // The play list starts it: it plays, is heard for good, and counts its seconds until it ends.
    base::NotificationCenter::defaultCenter().post(KSAudioPlayListManager::KSChatAudioStartPlayNotification,
                                                   std::make_shared<std::string>(voice->elementId()));
    settle();
    EXPECT_EQ(screen->playingAudioElement(), voice);
    EXPECT_EQ(voice->audioState(), 2);
    EXPECT_EQ(KSChatUserServices::messages()->getMessageWithLocalMessageId(voiceMessage->objectId())->readStatus(), 1);
    advanceBy(2);
    EXPECT_EQ(voice->timePlayed(), 2);
    base::NotificationCenter::defaultCenter().post(KSAudioPlayListManager::KSChatAudioEndPlayNotification,
                                                   std::make_shared<std::string>(voice->elementId()));
    settle();
    EXPECT_EQ(voice->audioState(), 0);
    EXPECT_EQ(voice->timePlayed(), 0);
    EXPECT_FALSE(screen->playingAudioElement());

    // A phone number: the sheet titled without +86.
    KSTextReceiveCell cell(ui::TableViewCellStyle::Default, "KSTextReceiveCell");
    screen->messageCellLinkClicked(cell, "tel://+8613800000002");
    advanceBy(1);
    const auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets.front()->title(), "13800000002");
    EXPECT_TRUE(sheets.front()->tapButtonWithTitle("复制"));
    advanceBy(1);
    EXPECT_EQ(ui::Pasteboard::general().string(), "13800000002");
}

TEST_F(KSChatMucDialogueViewControllerTest, AnAnimatedEmoticonIsSentAndPlaysInItsRow) {
    KNEmotionCacheManager::getInstance();
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    const auto cartoon = KNEmotionMap::getInstance().emotions(KNEmotion::kTypeLuoxiaohei);
    ASSERT_FALSE(cartoon.empty());
    screen->bottomBarSendGifEmotionMessage(*screen->bottomToolBar(), cartoon.front().escapeCode());
    ASSERT_TRUE(settleUntil([&] {
        const auto all = screen->dataSource()->getAllMessages();
        return !all.empty() && std::dynamic_pointer_cast<KSChatBigEmotionMessage>(all.back());
    }));
    const auto& items = screen->dataSource()->messageSectionItems();
    const auto path =
        ui::IndexPath::forRow(static_cast<int>(items.size() - 1), KSChatDialogueDataSource::kMessageSection);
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
    EXPECT_TRUE(cell->bubbleImageView()->isHidden());
    ASSERT_TRUE(settleUntil([&] { return server.chatHost().messages().size() == 1; }));
}

TEST_F(KSChatMucDialogueViewControllerTest, ANameCardOpensTheHomeOfItsPerson) {
    ASSERT_NO_FATAL_FAILURE(signIn());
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
    screen->messageCellRequestToNameCardClick(cell);
    const auto opened = std::dynamic_pointer_cast<KSChatMucDialogueOpenedScreen>(navigation->viewControllers().back());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->opened["fid"].asInt64(), 4294967397);
}

TEST_F(KSChatMucDialogueViewControllerTest, GroupsTakeTheirRoomAndTheBellShowsWhenPushIsOff) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto rooms =
        KSAppContext::shareAppContext()->userService<KNChatMucService>(KNChatMucService::kServiceClassName);
    ASSERT_TRUE(rooms);
    auto room = std::make_shared<KNChatMucRoom>("88001");
    room->setRoomName("周末去爬山");
    room->setRoomType(1);
    rooms->saveMucRoom(room);
    KNControllerFactory::registerControllerWithURL(
        "KNChatMucSettingViewController",
        KNControllerClass::of<KSChatMucDialogueOpenedScreen>("KSChatMucDialogueOpenedScreen"));

    // "yes" in lower case is no group.
    auto single = open(
        base::Dictionary{{"uid", base::Value("88001")}, {"name", base::Value("x")}, {"group", base::Value("yes")}});
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->isGroupChat());
    navigation.reset();
    single.reset();

    const auto screen = open(base::Dictionary{
        {"uid", base::Value("88001")}, {"name", base::Value("旧名字")}, {"group", base::Value("YES")}});
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isGroupChat());
    EXPECT_EQ(screen->navBar()->title(), "周末去爬山");
    EXPECT_TRUE(screen->settingButton()->isEnabled());
    EXPECT_TRUE(screen->bottomToolBar()->privetePicButton()->isHidden());

    // The push answer for this conversation: the bell shows exactly while push is off.
    screen->chatControllerDidGetPushStatus(false, screen->currentSession());
    settle();
    EXPECT_FALSE(screen->bellButton()->isHidden());
    screen->chatControllerDidGetPushStatus(true, screen->currentSession());
    settle();
    EXPECT_TRUE(screen->bellButton()->isHidden());

    screen->settingButtonTouchUp();
    const auto settings =
        std::dynamic_pointer_cast<KSChatMucDialogueOpenedScreen>(navigation->viewControllers().back());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->opened["targetUserId"].asString(), "88001");
    EXPECT_EQ(settings->opened["isGroup"].asString(), "YES");
    // Back goes to the stack's root, whatever lies between.
    screen->backButtonAction();
    advanceBy(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(KSChatMucDialogueViewControllerTest, AMessageThatGetsItsKeyMovesToItsPlace) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto screen = openLiNa();
    ASSERT_TRUE(screen);
    const auto all = screen->dataSource()->getAllMessages();
    ASSERT_GE(all.size(), 3u);
    const auto first = all.front();
    const std::string newest = all.back()->msgKey();
    // The oldest row learns a key after the newest one: it sorts to the end.
    const std::string key = std::to_string(std::stoll(newest) + 1);
    screen->msgKeyUpdated(key, all.back()->timeStamp() + 1, first->objectId());
    settle();
    EXPECT_EQ(screen->dataSource()->getAllMessages().back()->objectId(), first->objectId());
    EXPECT_EQ(first->msgKey(), key);
    // An empty key changes nothing.
    const auto before = screen->dataSource()->getAllMessages();
    screen->msgKeyUpdated("", 1, before.front()->objectId());
    settle();
    EXPECT_EQ(screen->dataSource()->getAllMessages(), before);
}

} // namespace
