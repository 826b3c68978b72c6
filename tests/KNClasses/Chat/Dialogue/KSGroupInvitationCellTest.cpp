// The group invitation card: its fixed size, the shortened description, the placeholder picture, the layout
// of its parts, a tap anywhere on the card and the row the data source picks for it.

#include "KNClasses/Chat/Dialogue/KSGroupInvitationCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueDataSource.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "core/Skin/KCResManager.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

namespace {

// Counts the requests, so a tap that is reported twice shows up as well as one that is lost.
struct KSGroupInvitationCellRecorder : KSBaseCellDelegate {
    int groupInfoRequests = 0;
    void messageCellRequestToShowGroupInfo(KSBaseCell&) override { ++groupInfoRequests; }
};

// Builds a received invitation unless outgoing is set. A missing description stays apart from an
// empty one, and without a picture address the cell falls back to its default picture.
KSChatMessagePtr groupInvitationMessage(std::optional<std::string> description,
                                        std::optional<std::string> imageUrl = std::nullopt, bool outgoing = false) {
    auto element = std::make_shared<KSGroupInvitationElement>();
    element->lbsGroupId = "3301";
    element->lbsGroupName = "西湖边跑步群";
    element->lbsGroupDescription = std::move(description);
    element->lbsGroupImageUrl = std::move(imageUrl);
    auto message = std::make_shared<KSChatGroupInvitationMessage>();
    message->addContentElement(element);
    message->setIsSend(outgoing);
    message->setFromUserName("李娜");
    return message;
}

class KSGroupInvitationCellTest : public testsupport::ScreensTest {
protected:
    // Sets up a row in the order a table would: height from the message, then delegate and object,
    // then layout. The frames and texts are read only after layoutIfNeeded.
    std::shared_ptr<KSGroupInvitationCell> show(const KSChatMessagePtr& message) {
        auto cell = KSTableViewCell::make<KSGroupInvitationCell>(ui::TableViewCellStyle::Default,
                                                                 std::string(KSGroupInvitationCell::kClassName));
        cell->setFrame({{0, top}, {320, KSGroupInvitationCell::rowHeight(*message, false)}});
        // The next cell starts where this one ends, so rows shown in one test do not cover each
        // other in the picture or under a tap.
        top += cell->frame().size.height;
        cell->setDelegate(recorder);
        cell->setObject(std::make_shared<KSChatMessageRow>(message));
        window->addSubview(cell);
        cell->layoutIfNeeded();
        return cell;
    }
    // Converts to the window's coordinates, in which the injected taps are given; a view's own
    // frame is relative to its parent and would miss.
    gfx::Point centerOnScreen(const ui::View& view) {
        const gfx::Rect frame = view.convertRectTo(view.bounds(), nullptr);
        return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    }
    std::shared_ptr<KSGroupInvitationCellRecorder> recorder = std::make_shared<KSGroupInvitationCellRecorder>();
    double top = 10;
};

// The limit counts UTF-16 units. Exactly fifteen stay as they are, the sixteenth brings the cut
// and the dots. In the last case fourteen characters are followed by an emoji of two units, so a
// cut at fifteen would fall inside it and only the fourteen are kept.
TEST_F(KSGroupInvitationCellTest, DescriptionIsCutAfterFifteenCharacters) {
    struct Case {
        std::string description;
        std::string shown;
    };
    for (const Case& c : {Case{"", ""}, Case{"周末一起去西湖边跑步的朋友们好", "周末一起去西湖边跑步的朋友们好"},
                          Case{"周末一起去西湖边跑步的朋友们欢迎", "周末一起去西湖边跑步的朋友们欢..."},
                          Case{"abcdefghijklmnopq", "abcdefghijklmno..."},
                          // An emoji across the cut is left out whole, never split into half a character.
                          Case{"周末一起去西湖边跑步的朋友们😀来", "周末一起去西湖边跑步的朋友们..."}}) {
        EXPECT_EQ(KSGroupInvitationCell::shortDescription(c.description), c.shown) << c.description;
    }
}

TEST_F(KSGroupInvitationCellTest, CardShowsTheGroupAndKeepsItsSize) {
    const auto cell = show(groupInvitationMessage("周末一起去西湖边跑步的朋友们欢迎"));
    // The card's size is fixed, so it must hold for a long description here and for a missing one
    // below.
    EXPECT_EQ(cell->internalContentView()->bounds().size, (gfx::Size{220, 116}));
    EXPECT_EQ(cell->messageLabel()->text(), "邀请你加入这个好玩的群");
    EXPECT_EQ(cell->groupNameLabel()->text(), "西湖边跑步群");
    EXPECT_EQ(cell->groupDescriptionLabel()->text(), "周末一起去西湖边跑步的朋友们欢...");
    EXPECT_EQ(cell->groupInvitationMessageLabel()->text(), "查看邀请");
    // No picture address: the group's default picture.
    EXPECT_EQ(cell->groupImageView()->image(), skin()->imageForKey("room_default_pic"));

    // The parts line up by their numbers: the texts start at 47, which is the picture's 7 + 35 and
    // a gap of 5, and run to the card's edge at 47 + 173 = 220. The description ends at 53 + 17 =
    // 70, level with the picture's bottom at 35 + 35.
    EXPECT_EQ(cell->messageLabel()->frame(), (gfx::Rect{{7, 10}, {210, 15}}));
    EXPECT_EQ(cell->groupImageView()->frame(), (gfx::Rect{{7, 35}, {35, 35}}));
    EXPECT_EQ(cell->groupNameLabel()->frame(), (gfx::Rect{{47, 35}, {173, 15}}));
    EXPECT_EQ(cell->groupDescriptionLabel()->frame(), (gfx::Rect{{47, 53}, {173, 17}}));
    // The line leaves 5 points free on both sides: 5 + 210 + 5 = 220.
    EXPECT_EQ(cell->groupCutLineView()->frame(), (gfx::Rect{{5, 80}, {210, 1}}));
    // The width of this label follows its text, so the test checks its middle, 110 of 220, and not
    // a full frame.
    const gfx::Rect action = cell->groupInvitationMessageLabel()->frame();
    EXPECT_DOUBLE_EQ(action.origin.y, 91);
    EXPECT_DOUBLE_EQ(action.origin.x + action.size.width / 2, 110);
    EXPECT_GT(action.size.width, 0);

    // An empty description leaves the label empty and the card as large.
    const auto empty = show(groupInvitationMessage(std::nullopt));
    // A description that is not set must clear the label, not leave an older text or a lone "...".
    EXPECT_EQ(empty->groupDescriptionLabel()->text(), "");
    EXPECT_EQ(empty->internalContentView()->bounds().size, (gfx::Size{220, 116}));
    writePicture(*window, "chat_group_invitation");
}

TEST_F(KSGroupInvitationCellTest, TapAnywhereOnTheCardAsksForTheGroup) {
    const auto cell = show(groupInvitationMessage("欢迎", "http://127.0.0.1:1/unreachable.jpg"));
    // The separate parts lie over the card and could swallow a tap, so the picture, the cut line
    // and the action label are tried as well as the content view itself.
    for (const ui::View* part : std::initializer_list<const ui::View*>{
             cell->groupImageView().get(), cell->groupCutLineView().get(), cell->groupInvitationMessageLabel().get(),
             cell->internalContentView().get()}) {
        input().tap(centerOnScreen(*part));
    }
    // Four taps, four requests: a part that handled the tap in addition to the card would push the
    // count higher.
    EXPECT_EQ(recorder->groupInfoRequests, 4);
    // Outside the card (on the row beside the bubble) nothing is asked.
    input().tap({300, cell->frame().origin.y + 60});
    // The point at x 300 is inside the row of 320 but beyond the card of 220, so the row alone
    // must not react.
    EXPECT_EQ(recorder->groupInfoRequests, 4);
}

// The data source picks a cell class from the kind of message and from its direction, so a
// received and a sent invitation are both asked for.
TEST_F(KSGroupInvitationCellTest, DataSourceShowsReceivedInvitationsAsCards) {
    // Only this kind: other tests of the program keep some kinds unregistered.
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSGroupInvitationCell>(),
                                                       &KSGroupInvitationCell::rowHeight);
    auto tableView = ui::TableView::create({{0, 0}, {320, 480}});
    KSChatDialogueDataSource source;
    const auto received = groupInvitationMessage("欢迎");
    const KSObjectPtr row = std::make_shared<KSChatMessageRow>(received);
    EXPECT_EQ(source.cellClassForObject(*tableView, row), KSTableViewCellClass::of<KSGroupInvitationCell>());
    // The table takes its heights from the data source, which must pass on the height function
    // registered with the class; another height would cut the card or leave a gap.
    EXPECT_DOUBLE_EQ(KSChatDialogueDataSource::rowHeightForMessage(*received, false),
                     KSGroupInvitationCell::rowHeight(*received, false));
    // The sender sees the invitation's text row.
    const KSObjectPtr sent = std::make_shared<KSChatMessageRow>(groupInvitationMessage("欢迎", std::nullopt, true));
    // Same kind of message, only the direction differs, so the class must not be chosen by kind
    // alone.
    EXPECT_NE(source.cellClassForObject(*tableView, sent), KSTableViewCellClass::of<KSGroupInvitationCell>());
}

} // namespace
