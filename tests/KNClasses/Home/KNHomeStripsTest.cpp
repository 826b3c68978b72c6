// The home's small skinned strips: the timeline's title row and the band that offers a chat.

#include "KNClasses/Home/UserHome/KNNHomePageDescribeCell.h"
#include "KNClasses/Home/UserHome/KNNStartChatHeaderView.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/TextMeasure.h"

#include <gtest/gtest.h>

namespace {

using KNHomeStripsTest = testsupport::ScreensTest;

// Checks that the title row and the chat band take their colours from the current skin and keep
// their geometry when the skin or the width changes. Skins are switched with changeSkin() on a
// shared manager, so both tests end on type 1 and leave that one for whatever runs next.
TEST_F(KNHomeStripsTest, TitleRowFollowsTheSkin) {
    // Without a title the cell builds no strip at all, so titleLabel() is null here and has to be
    // checked before use.
    EXPECT_FALSE(KNNHomePageDescribeCell::create("none", std::nullopt)->titleLabel());
    const auto cell = KNNHomePageDescribeCell::create("title", std::string("王小明的状态"));
    const auto& strip = cell->titleLabel();
    ASSERT_TRUE(strip && strip->label());
    EXPECT_EQ(strip->label()->text(), "王小明的状态");
    EXPECT_EQ(strip->frame().height(), KNNHomePageDescribeCell::getHeight());
    // Taken before any switch: the colours follow the skin, but the shadow's offset must stay as
    // it was created.
    const gfx::Size offset = strip->label()->shadowOffset();
    const KCResManager& skin = *KCResManager::sharedInstance();
    for (const int32_t type : {2, 1}) {
        SCOPED_TRACE(type);
        changeSkin(type);
        EXPECT_EQ(strip->label()->textColor(), skin.colorForKey("_homePageDescribeCellColor"));
        EXPECT_EQ(strip->label()->shadowColor(), skin.shadowColorForKey("_homePageDescribeCellShadow"));
        EXPECT_TRUE(strip->backgroundColor().has_value());
        EXPECT_EQ(strip->label()->shadowOffset(), offset);
    }
}

TEST_F(KNHomeStripsTest, ChatBandCentresItsButtonAndRunsTheBlock) {
    const auto band = KNNStartChatHeaderView::create(gfx::Rect(0, 0, 320, KNNStartChatHeaderView::kHeight));
    band->startChatButton()->setTitle("开始聊天吧~", ui::ControlStateNormal);
    band->layoutIfNeeded();
    band->onClickStartChatButton(); // no block: nothing happens
    int chats = 0;
    band->setStartChatBlock([&chats] { ++chats; });
    band->startChatButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(chats, 1);
    // The button takes its picture's size, which leaves room for the whole title.
    const auto& title = *band->startChatButton()->titleLabel();
    // The title's measured width plus 20 must fit in the button, so the text is not cut short.
    EXPECT_LE(gfx::TextMeasure::sizeOfLine("开始聊天吧~", title.font()).width + 20,
              band->startChatButton()->frame().width());

    const gfx::Size picture = skin()->imageForKey("addFriend_btn_bg")->size();
    // The second width is 40 less than the picture's, which puts the button at x = -20. It keeps
    // the picture's size and overhangs both sides equally instead of shrinking.
    for (const double width : {320.0, picture.width - 40}) {
        SCOPED_TRACE(width);
        band->setFrame(gfx::Rect(0, 0, width, KNNStartChatHeaderView::kHeight));
        band->layoutIfNeeded();
        const gfx::Rect frame = band->startChatButton()->frame();
        EXPECT_EQ(frame.size, picture);
        EXPECT_DOUBLE_EQ(frame.x(), (width - picture.width) / 2) << "centred, negative when narrower";
        EXPECT_DOUBLE_EQ(frame.y(), (KNNStartChatHeaderView::kHeight - picture.height) / 2);
    }
    changeSkin(2);
    // The layout is brought up to date under the new skin before the colour is compared and the
    // picture is written.
    band->layoutIfNeeded();
    EXPECT_EQ(band->backgroundColor(), skin()->colorForKey("38aFriendListBackgroundColor"));
    writePicture(*band, "home_start_chat_band");
    changeSkin(1);
}

} // namespace
