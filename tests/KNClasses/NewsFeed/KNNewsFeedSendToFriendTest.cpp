// Sending a feed to a friend from the feed screen: the chat card each feed kind becomes, the picker that opens,
// the confirmation card prepared for the chosen friend, and what the screen shows when the sending ends.

#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KNClasses/Chat/Module/ChatModule.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/HUD.h"

#include <gtest/gtest.h>

namespace {

using feedtest::FeedScreenTest;

// Each call builds a fresh KNNCustomRichText, so two feeds in a test never share one text object.
std::shared_ptr<KNNCustomRichText> sendToFriendText(const std::string& text) {
    auto rich = std::make_shared<KNNCustomRichText>();
    rich->setRichText(text, 300);
    return rich;
}

std::shared_ptr<KNNNewsSharePhotoAttacheMent> sendToFriendPhoto(int64_t mediaId, const std::string& mainUrl,
                                                                const std::string& url) {
    auto photo = std::make_shared<KNNNewsSharePhotoAttacheMent>();
    photo->setMediaID(mediaId);
    photo->setMainUrl(mainUrl);
    photo->setUrl(url);
    return photo;
}

class KNNewsFeedSendToFriendTest : public FeedScreenTest {
protected:
    // The pickers and the card are the chat's, installed as the program installs them.
    void SetUp() override {
        // This override replaces the fixture's SetUp, so the base version has to be called by hand
        // or the feed screen's own preparation would not run.
        FeedScreenTest::SetUp();
        ChatModule::installFeedShare();
    }
};

// forwardElement is static, so the cards are built straight from feed items and no screen is
// shown. The variable card is reused, and each group of expectations concerns the latest
// conversion.
TEST_F(KNNewsFeedSendToFriendTest, EachFeedKindBecomesItsChatCard) {
    auto link = std::make_shared<KNNSharedLinkFeedItem>(107);
    // The feed id and the source id differ on purpose, 41 against 42, so a card that swapped them
    // would fail below.
    link->setFeedId(41);
    link->setFeedSourceId(42);
    link->setUserId(200000002);
    link->setUserName("李娜");
    link->setTitle(sendToFriendText("春天的公园"));
    link->setPhotoUrl("http://img/link.jpg");
    auto card = KNNewsFeedNativeViewController::forwardElement(*link);
    ASSERT_TRUE(card);
    // A link's title travels as the card's content, and the card's own title stays empty.
    EXPECT_EQ(card->statusTitle, "");
    EXPECT_EQ(card->statusContent, "春天的公园");
    EXPECT_EQ(card->photoUrl, "http://img/link.jpg");
    EXPECT_TRUE(card->isShare);
    EXPECT_EQ(card->fromNewsFeedId, 41);
    EXPECT_EQ(card->fromNewsFeedSourceId, 42);
    EXPECT_EQ(card->fromNewsFeedUserName, "李娜");
    EXPECT_TRUE(card->isSend());
    // The card is an outgoing message: fromUserId holds the number kXiaoming as text, while the
    // feed's author is kept by name in fromNewsFeedUserName.
    EXPECT_EQ(card->fromUserId(), std::to_string(feedtest::kXiaoming));

    // A photo carries its first picture (the plain one when it has no main one) and its like state.
    auto photo = std::make_shared<KNNPhotoFeedItem>(701);
    photo->setFeedSourceId(55);
    photo->setGid("photo_55");
    photo->setIs_like(1);
    photo->setLike_count(4);
    photo->setPhotos({sendToFriendPhoto(9001, "", "http://img/p/9001.jpg")});
    card = KNNewsFeedNativeViewController::forwardElement(*photo);
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->isShare);
    EXPECT_EQ(card->photoUrl, "http://img/p/9001.jpg");
    EXPECT_EQ(card->photoId, 9001);
    EXPECT_EQ(card->goodId, "photo_55");
    EXPECT_EQ(card->isLike, 1);
    EXPECT_EQ(card->likeCount, 4);

    // An album upload travels as the album, counted.
    auto album = std::make_shared<KNNPhotoFeedItem>(709);
    // No feed source id is set here, so the 777 expected on the card can only come from this text,
    // converted to a number.
    album->setAlbumId("777");
    album->setAlbumName("毕业旅行");
    // The item holds no pictures, so "共3张" has to come from this count and not from the length of
    // a photo list.
    album->setPhotoCount(3);
    card = KNNewsFeedNativeViewController::forwardElement(*album);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->fromNewsFeedSourceId, 777);
    EXPECT_EQ(card->statusTitle, "毕业旅行");
    EXPECT_EQ(card->statusContent, "共3张");

    auto sharedAlbum = std::make_shared<KNNSharedPhotoFeedItem>(104);
    // No photo count is set on this item; the two attachments are what make the card say "共2张".
    sharedAlbum->setAttachMents(KNNSharedPhotoFeedItem::Attachments{sendToFriendPhoto(1, "http://img/m/1.jpg", ""),
                                                                    sendToFriendPhoto(2, "http://img/m/2.jpg", "")});
    sharedAlbum->setAttachMent(sendToFriendPhoto(1, "http://img/m/1.jpg", ""));
    card = KNNewsFeedNativeViewController::forwardElement(*sharedAlbum);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->statusContent, "共2张");
    EXPECT_EQ(card->photoUrl, "http://img/m/1.jpg");

    // A kind with no chat form yields an empty pointer and not a blank card, so a caller has to
    // test the result before using it.
    EXPECT_FALSE(KNNewsFeedNativeViewController::forwardElement(KNNNewsFeedItemBase(411)))
        << "an activity cannot travel into a chat";
}

// The screen's methods are called directly in the order a member would cause them: ask to send,
// choose a friend, confirm, hear the outcome. The same card object runs through all the steps, so
// later expectations read what the screen wrote into it.
TEST_F(KNNewsFeedSendToFriendTest, TheChosenFriendGetsAConfirmationAndTheSendingIsReported) {
    auto screen = KNBaseViewController::make<KNNewsFeedNativeViewController>();
    const auto navigation = show(screen);
    auto status = std::make_shared<KNNSimpleFeedItem>(503);
    status->setFeedId(4242);
    status->setUserId(200000002);
    status->setUserName("李娜");
    status->setContent(sendToFriendText("今天天气真好"));

    // Without a conversation besides the system notices the friends are offered.
    screen->newsFeedTableCellAction(6, status);
    // Gives the navigation time to bring the picker to the top before topViewController is read.
    advanceBy(1);
    const auto picker = std::dynamic_pointer_cast<KNChatMucFriendsViewController>(navigation->topViewController());
    ASSERT_TRUE(picker);
    const auto card = std::dynamic_pointer_cast<KSNewsFeedStatusElement>(picker->forwardMsg());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->statusContent, "今天天气真好");
    navigation->popViewControllerAnimated(false);

    // The picker hands the friend back; the card waits for the member's "发送".
    screen->switchToFeedToTalkAlert("张伟", "200000003", card);
    const auto alert = screen->alertView();
    ASSERT_TRUE(alert);
    // This compares pointers: the confirmation holds the very card the picker carried, so the
    // fields checked next through card are the ones the alert shows and sends.
    EXPECT_EQ(alert->chatMessage(), card);
    EXPECT_EQ(card->targetUserId(), "200000003");
    EXPECT_EQ(card->targetUserName(), "张伟");
    EXPECT_EQ(card->msgKey(), "0");
    // The object id must be nonzero because the status notification below is named after it and
    // carries it.
    EXPECT_NE(card->objectId(), 0u);
    // The card already counts as sending while the confirmation is still open; nothing has been
    // tapped yet.
    EXPECT_EQ(card->messageState(), static_cast<uint32_t>(KSMessageState::Sending));
    advanceBy(1);

    // A failed send is told and marks the card failed; other states are not told.
    screen->newsFeedNativeViewObserveSendingStatus(card->objectId());
    auto& center = base::NotificationCenter::defaultCenter();
    // Plays the chat's part by announcing a state under the name derived from the card's object
    // id, the same id the screen was told to observe. Running until idle lets the screen react
    // before the next expectation.
    const auto post = [&](uint32_t state) {
        center.post(KSChatMessageSendStatusUpdateNotificationName(card->objectId()),
                    std::make_shared<const KSSendStatusNotice>(KSSendStatusNotice{state, card->objectId()}));
        runUntilIdle();
    };
    // State 1 goes first, while no message is up, so its silence can be told apart from the
    // failure that state 2 reports.
    post(1);
    EXPECT_FALSE(ui::HUD::HUDForView(*screen->view()));
    post(2);
    const auto hud = ui::HUD::HUDForView(*screen->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->labelText(), KNNewsFeedNativeViewController::kSendFailedText);
    EXPECT_EQ(card->messageState(), static_cast<uint32_t>(KSMessageState::Failed));
    advanceBy(2);
    EXPECT_FALSE(ui::HUD::HUDForView(*screen->view())) << "the message goes after 1.3 s";
}

} // namespace
