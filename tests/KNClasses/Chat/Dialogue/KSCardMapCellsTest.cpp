// Name-card and location rows: their fixed bubbles and row heights, the card's texts and picture (cleared for
// no message), a reused map row that never keeps another message's map, taps to the delegate, and the
// resend button of each outgoing kind.

#include "KNClasses/Chat/Dialogue/KSCardCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "KNClasses/Chat/Dialogue/KSMapCell.h"
#include "tests/KNClasses/Chat/Dialogue/DialogueCellFixture.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "core/Skin/KCResManager.h"

#include <gtest/gtest.h>

namespace {

// Both requests go into one list, so a test can check their order and that one tap is not reported
// twice.
struct KSCardMapCellsRecorder : KSBaseCellDelegate {
    std::vector<std::string> heard;
    void messageCellRequestToNameCardClick(KSBaseCell&) override { heard.push_back("card"); }
    void messageCellRequestToShowMap(KSBaseCell&) override { heard.push_back("map"); }
};

// The head picture is optional, and without an address the card shows none. In the tests below
// state 2 makes the resend button visible, while 0 shows neither button nor spinner.
KSChatMessagePtr nameCardMessage(std::optional<std::string> headUrl, bool outgoing = false, uint32_t state = 3) {
    auto card = std::make_shared<KSNameCardElement>();
    card->nameCardUserName = "张伟";
    card->nameCardContent = "北京大学 信息科学技术学院";
    card->nameCardHeadUrl = std::move(headUrl);
    auto message = std::make_shared<KSChatNameCardMessage>();
    message->setIsSend(outgoing);
    message->addContentElement(card);
    message->setMessageState(state);
    return message;
}

// No map address means no location element at all, which differs from an element whose address is
// empty. The row has to cope with both.
KSChatMessagePtr locationMessage(std::optional<std::string> mapUrl, bool outgoing = false, uint32_t state = 3) {
    auto message = std::make_shared<KSChatLocationMessage>();
    message->setIsSend(outgoing);
    if (mapUrl) {
        auto place = std::make_shared<KSLocationElement>();
        place->mapUrl = std::move(mapUrl);
        place->address = "杭州市西湖区";
        message->addContentElement(place);
    }
    message->setMessageState(state);
    return message;
}

class KSCardMapCellsTest : public dialoguetest::CellTest<KSCardMapCellsRecorder> {
protected:
    // Converting to no view gives window coordinates, so the tap goes in at the window and has to
    // find its target through the rows as a real touch does.
    void tapOn(const ui::View& view, gfx::Point inView) { input().tap(view.convertPointTo(inView, nullptr)); }
};

TEST_F(KSCardMapCellsTest, BubblesAndRowHeights) {
    const auto card = nameCardMessage(std::nullopt);
    const auto place = locationMessage("http://127.0.0.1:1/map.png");
    // The row is the bubble plus 24, without the fraction: 72.5 + 24 = 96.5 becomes 96. The map
    // gives 108 + 24 = 132. The name line adds 15 to either, for 111 and 147.
    EXPECT_DOUBLE_EQ(KSCardReceiveCell::rowHeight(*card, false), 96);
    EXPECT_DOUBLE_EQ(KSCardSendCell::rowHeight(*card, true), 111);
    EXPECT_DOUBLE_EQ(KSMapReceiveCell::rowHeight(*place, false), 132);
    EXPECT_DOUBLE_EQ(KSMapSendCell::rowHeight(*place, true), 147);
    const auto cardCell = show<KSCardReceiveCell>(card);
    EXPECT_NEAR(cardCell->bubbleImageView()->frame().size.width, 196.9, 1e-9);
    EXPECT_DOUBLE_EQ(cardCell->bubbleImageView()->frame().size.height, 72.5);
    const auto mapCell = show<KSMapSendCell>(place);
    // The picture of 100 by 100, 8 of insets each way and the 5.4 of the tail across: 113.4 by
    // 108.
    EXPECT_NEAR(mapCell->bubbleImageView()->frame().size.width, 113.4, 1e-9);
    EXPECT_DOUBLE_EQ(mapCell->bubbleImageView()->frame().size.height, 108);
    EXPECT_EQ(mapCell->mapImageView()->frame(), (gfx::Rect{{0, 0}, {100, 100}}));
}

TEST_F(KSCardMapCellsTest, CardShowsThePersonAndClearsForNoMessage) {
    const auto cell = show<KSCardReceiveCell>(nameCardMessage(std::nullopt));
    EXPECT_EQ(cell->namelabel()->text(), "张伟");
    EXPECT_EQ(cell->infolabel()->text(), "北京大学 信息科学技术学院");
    EXPECT_FALSE(cell->headView()->image());
    // The card came without a picture, so one is put in by hand; otherwise the check after
    // clearing would pass even if nothing were cleared.
    cell->headView()->setImage(skin()->imageForKey("room_default_pic"));
    // A null row is allowed and empties the picture and both texts.
    cell->setObject(nullptr);
    EXPECT_FALSE(cell->headView()->image());
    EXPECT_EQ(cell->namelabel()->text(), "");
    EXPECT_EQ(cell->infolabel()->text(), "");
}

TEST_F(KSCardMapCellsTest, AReusedMapRowForgetsTheEarlierMap) {
    const auto cell = show<KSMapReceiveCell>(locationMessage("http://127.0.0.1:1/map.png"));
    // Stands for a map that an earlier message had loaded, with no need for a download to finish.
    cell->mapImageView()->setImage(skin()->imageForKey("room_default_pic"));
    // First an element with an empty address, then a message with no location element. Neither
    // starts a new picture that could replace the old one, so the row itself must drop it.
    for (const auto& next : {locationMessage(""), locationMessage(std::nullopt)}) {
        cell->setObject(std::make_shared<KSChatMessageRow>(next));
        EXPECT_FALSE(cell->mapImageView()->image());
        // Puts a picture back so that the second message also finds one to clear.
        cell->mapImageView()->setImage(skin()->imageForKey("room_default_pic"));
    }
}

TEST_F(KSCardMapCellsTest, TapsReachTheDelegate) {
    const auto card = show<KSCardSendCell>(nameCardMessage(std::nullopt, true));
    tapOn(*card->headView(), {25, 25});
    // A second point, away from the head picture, shows that the rest of the card is tappable too.
    // Each tap counts once, hence two "card" entries.
    tapOn(*card->internalContentView(), {150, 60});
    // Placed under the card row by the fixture, so the taps on one row cannot land on the other.
    const auto map = show<KSMapReceiveCell>(locationMessage("http://127.0.0.1:1/map.png"));
    tapOn(*map->mapImageView(), {50, 50});
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"card", "card", "map"}));
}

TEST_F(KSCardMapCellsTest, OutgoingRowsPlaceTheirResendButton) {
    const auto card = show<KSCardSendCell>(nameCardMessage(std::nullopt, true, 2));
    const auto map = show<KSMapSendCell>(locationMessage("http://127.0.0.1:1/map.png", true, 2));
    struct Case {
        std::shared_ptr<KSBaseCell> cell;
        double gap;
    };
    // The card's button touches its bubble, while the map's keeps the 10 points of the shared
    // layout. Both are centred on the height of the bubble.
    for (const Case& c : {Case{card, 0}, Case{map, 10}}) {
        const auto button = c.cell->resendButton();
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->isHidden());
        const gfx::Rect bubble = c.cell->bubbleImageView()->frame();
        EXPECT_DOUBLE_EQ(button->frame().maxX(), bubble.origin.x - c.gap);
        EXPECT_DOUBLE_EQ(button->frame().origin.y + button->frame().size.height / 2,
                         bubble.origin.y + bubble.size.height / 2);
        // Spinner and button share one horizontal centre, so the mark stays in place when sending
        // turns into failure.
        EXPECT_DOUBLE_EQ(c.cell->activityView()->center().x, button->frame().origin.x + button->frame().size.width / 2);
    }
    // Not yet handed to the sender: neither spinner nor button changes.
    const auto waiting = show<KSMapSendCell>(locationMessage("http://127.0.0.1:1/map.png", true, 0));
    EXPECT_TRUE(waiting->resendButton()->isHidden());
    EXPECT_FALSE(waiting->activityView()->isAnimating());
    writePicture(*window, "chat_card_map_rows");
}

} // namespace
