// The conversation's input bar: the editing rule (blanks, whole emoticon codes, the 2000-unit cut), sending,
// animated emoticons, text and voice modes with the kept input, and the extension panel's entries.

#include "KNClasses/Chat/Dialogue/KNChatMucBottomToolBar.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionMap.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/ui/Keyboard.h"

#include <gtest/gtest.h>

namespace {

struct KNChatMucBottomToolBarRecorder : KNChatMucBottomToolBarDelegate {
    std::vector<std::string> texts, gifs, entries;
    std::optional<bool> bottomBarSendTextMessage(KNChatMucBottomToolBar&, const std::string& text) override {
        texts.push_back(text);
        return true;
    }
    void bottomBarSendGifEmotionMessage(KNChatMucBottomToolBar&, const std::string& code) override {
        gifs.push_back(code);
    }
    void bottomBarDidSelectPicture(KNChatMucBottomToolBar&, int source) override {
        entries.push_back("picture " + std::to_string(source));
    }
    void bottomBarDidSelectPirvatePicture(KNChatMucBottomToolBar&, int source) override {
        entries.push_back("private " + std::to_string(source));
    }
    void bottomBarDidSelectCard() override { entries.push_back("card"); }
    void bottomBarDidSelectPosition() override { entries.push_back("position"); }
};

class KNChatMucBottomToolBarTest : public testsupport::ScreensTest {
protected:
    void SetUp() override {
        // The built-in emoticon sets are read when the emoticon manager starts, before any bar shows.
        KNEmotionCacheManager::sharedInstance();
        const gfx::Size size = KNChatMucBottomToolBar::bottomBarSize();
        ASSERT_GT(size.height, 0);
        holder = ui::View::create(window->bounds());
        window->addSubview(holder);
        bar = KNChatMucBottomToolBar::create({{0, bottom() - size.height}, {320, size.height}});
        holder->addSubview(bar);
        bar->setDelegate(recorder);
    }

    double bottom() const { return window->bounds().size.height; }

    // Replaces the range as the keyboard would, through the bar's rule.
    void edit(size_t location, size_t length, std::string_view text) {
        const auto& field = bar->textView();
        if (bar->shouldChangeText({location, length}, text)) {
            const std::string old = field->text();
            field->setText(base::text::substringUtf16(old, 0, location) + std::string(text) +
                           base::text::substringUtf16(old, location + length));
            bar->textDidChange();
        }
    }

    static void expectAt(const ui::View& view, gfx::Point at) {
        EXPECT_NEAR(view.frame().origin.x, at.x, 1e-9);
        EXPECT_NEAR(view.frame().origin.y, at.y, 1e-9);
    }

    ui::ViewPtr holder;
    std::shared_ptr<KNChatMucBottomToolBar> bar;
    std::shared_ptr<KNChatMucBottomToolBarRecorder> recorder = std::make_shared<KNChatMucBottomToolBarRecorder>();
};

TEST_F(KNChatMucBottomToolBarTest, TheEditingRule) {
    struct Case {
        std::string before;
        size_t location, length;
        std::string typed;
        std::string after;
    };
    const std::vector<Case> cases{
        {"", 0, 0, " ", ""},              // a blank into an empty field
        {"a ", 0, 1, "", ""},             // the last visible letter goes: the field empties
        {"你好(微笑)", 5, 1, "", "你好"}, // a backspace takes a whole known code
        {"看(微笑)吧", 4, 1, "", "看吧"}, // also inside the text
        {"(随便)", 3, 1, "", "(随便"},    // not a code: only ")"
        {"()", 1, 1, "", "("},            // nothing between the brackets
        {"好", 1, 0, "的", "好的"},
    };
    for (const Case& c : cases) {
        bar->textView()->setText(c.before);
        edit(c.location, c.length, c.typed);
        EXPECT_EQ(bar->textView()->text(), c.after) << c.before;
    }
    // Pasting 2500 characters keeps the first 2000.
    bar->textView()->setText("");
    edit(0, 0, std::string(2500, 'x'));
    EXPECT_EQ(base::text::utf16Length(bar->textView()->text()), 2000u);
    EXPECT_TRUE(bar->sendingEnabled());
    // An emoji across the limit goes whole, never half of its pair.
    bar->textView()->setText("");
    edit(0, 0, std::string(1999, 'x') + "😀");
    EXPECT_EQ(bar->textView()->text(), std::string(1999, 'x'));
}

TEST_F(KNChatMucBottomToolBarTest, TheDeleteKeyTakesTheLastCharacterWhereverTheCaretIs) {
    const auto& field = bar->textView();
    field->setText("ab(微笑)");
    field->setSelectedRange({0, 0});
    bar->deleteButtonTouchUp();
    EXPECT_EQ(field->text(), "ab");
    bar->deleteButtonTouchUp();
    EXPECT_EQ(field->text(), "a");
    // An emoji of two UTF-16 units goes whole.
    field->setText("好😀");
    bar->deleteButtonTouchUp();
    EXPECT_EQ(field->text(), "好");
}

TEST_F(KNChatMucBottomToolBarTest, ReturnSendsAndAnimatedEmoticonsGoAtOnce) {
    const auto& field = bar->textView();
    // With an empty field the return key does nothing.
    EXPECT_FALSE(bar->shouldChangeText({0, 0}, "\n"));
    EXPECT_TRUE(recorder->texts.empty());
    ASSERT_TRUE(field->becomeFirstResponder());
    ui::Keyboard::sharedInstance().typeText("在吗 ");
    EXPECT_EQ(field->text(), "在吗 ");
    ui::Keyboard::sharedInstance().pressReturn();
    EXPECT_EQ(recorder->texts, std::vector<std::string>{"在吗 "});
    EXPECT_EQ(field->text(), "");

    field->setText("稍等");
    field->setSelectedRange({9, 0}); // beyond the end
    bar->addEmotionInText("(微笑)");
    EXPECT_EQ(field->text(), "稍等(微笑)");
    EXPECT_EQ(bar->cursorPos(), 6);
    bar->addEmotionInText("[小幺鸡--泪奔]");
    EXPECT_EQ(recorder->gifs, std::vector<std::string>{"[小幺鸡--泪奔]"});
    EXPECT_EQ(field->text(), "稍等(微笑)");

    // Without a delegate nothing is sent and the text stays.
    bar->setDelegate({});
    bar->send();
    EXPECT_EQ(field->text(), "稍等(微笑)");
}

TEST_F(KNChatMucBottomToolBarTest, TheFieldGrowsUpToThreeLinesAndTheBarWithIt) {
    const gfx::Rect start = bar->frame();
    const double line = bar->textView()->font().lineHeight();
    bar->textView()->setText("好\n的");
    bar->textDidChange();
    advanceBy(1);
    EXPECT_NEAR(bar->frame().size.height, start.size.height + line, 1e-9);
    EXPECT_NEAR(bar->frame().origin.y + bar->frame().size.height, start.origin.y + start.size.height, 1e-9);
    // Ten lines show three.
    bar->textView()->setText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    bar->textDidChange();
    advanceBy(1);
    EXPECT_NEAR(bar->textView()->frame().size.height, KNChatMucBottomToolBar::kFieldHeight + 2 * line, 1e-9);
    // Sent: back to one line.
    bar->send();
    advanceBy(1);
    EXPECT_EQ(bar->frame(), start);
}

TEST_F(KNChatMucBottomToolBarTest, VoiceModeParksTheTextAndTheStateComesBack) {
    bar->textView()->setText("等会说");
    bar->inputButtonTouchUp();
    EXPECT_FALSE(bar->isInputModeText());
    EXPECT_FALSE(bar->recordButton()->isHidden());
    EXPECT_TRUE(bar->textView()->isHidden());
    EXPECT_TRUE(bar->inputButton()->triggered());
    window->layoutIfNeeded();
    writePicture(*window, "chat_bottom_bar_voice");
    const auto state = bar->inputState();
    EXPECT_EQ(state->inputType(), 1u);
    EXPECT_EQ(state->inputText(), "等会说");

    // Another bar restores the state: voice mode, the text back when the member types again.
    auto other = KNChatMucBottomToolBar::create(bar->frame());
    holder->addSubview(other);
    other->restoreStateFromSavedInputState(state);
    EXPECT_FALSE(other->isInputModeText());
    EXPECT_EQ(other->textView()->text(), "");
    other->inputButtonTouchUp();
    EXPECT_TRUE(other->isInputModeText());
    EXPECT_EQ(other->textView()->text(), "等会说");
}

TEST_F(KNChatMucBottomToolBarTest, TheExtensionPanelLaysOutItsEntries) {
    bar->extensionButtonTouchUp();
    runUntilIdle();
    advanceBy(1);
    ASSERT_FALSE(bar->bottomExtView()->isHidden());
    EXPECT_TRUE(bar->extensionButton()->triggered());
    EXPECT_EQ(bar->bottomExtView()->frame().origin.y, bottom() - KNChatMucBottomToolBar::kPanelHeight);
    EXPECT_EQ(bar->frame().origin.y + bar->frame().size.height, bottom() - KNChatMucBottomToolBar::kPanelHeight);
    // One-to-one: four in the first row, the card alone 101 points lower.
    const double gap = (320 - 4 * 61) / 5.0;
    expectAt(*bar->albumButton(), {gap, 20});
    expectAt(*bar->positionBtn(), {gap + 3 * (61 + gap), 20});
    expectAt(*bar->cardBtn(), {gap, 121});
    writePicture(*window, "chat_bottom_bar_extension");

    bar->cardBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    bar->albumButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(recorder->entries, (std::vector<std::string>{"card", "picture 0"}));

    // A group conversation has no private picture: four in one row.
    bar->pullBackInput();
    advanceBy(1);
    EXPECT_TRUE(bar->bottomExtView()->isHidden());
    bar->setPrivatePicButtonHidden(true);
    bar->showExtensionView();
    advanceBy(1);
    expectAt(*bar->cardBtn(), {gap + 3 * (61 + gap), 20});
}

TEST_F(KNChatMucBottomToolBarTest, AMemoryWarningDropsThePagesOfAPanelOffScreenOnly) {
    const auto panel = KNChatEmotionView::sharedInstance();
    const auto defaults = panel->pagesForTab(KNChatEmotionView::kDefault);
    ASSERT_TRUE(defaults);
    const auto warn = [] {
        base::NotificationCenter::defaultCenter().post(base::kApplicationDidReceiveMemoryWarningNotification);
    };

    bar->emotionButtonTouchUp();
    advanceBy(1);
    ASSERT_TRUE(panel->window());
    warn();
    EXPECT_EQ(panel->pagesForTab(KNChatEmotionView::kDefault), defaults);

    // Off screen the pages go, and the next showing builds them again with the same emoticons.
    panel->removeFromSuperview();
    warn();
    EXPECT_FALSE(defaults->superview());
    const auto rebuilt = KNChatEmotionView::sharedInstance()->pagesForTab(KNChatEmotionView::kDefault);
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt, defaults);
    EXPECT_EQ(rebuilt->numberOfPages(), defaults->numberOfPages());
}

TEST_F(KNChatMucBottomToolBarTest, TheEmoticonPanelPagesItsSetsAndFeedsTheText) {
    const auto panel = KNChatEmotionView::sharedInstance();
    const auto defaults = panel->pagesForTab(KNChatEmotionView::kDefault);
    ASSERT_TRUE(defaults);
    // 23 emoticons and the delete key in the bottom-right cell of every page.
    EXPECT_EQ(defaults->itemCountPerPage(), 23u);
    const size_t count = KNEmotionMap::sharedInstance().defaultEmotionsArray().size();
    ASSERT_GT(count, 46u);
    EXPECT_EQ(defaults->numberOfPages(), (count + 22) / 23);
    ASSERT_EQ(defaults->deleteButtons().size(), defaults->numberOfPages());
    EXPECT_EQ(defaults->deleteButtons().front()->center(), (gfx::Point{284.5, 145.5}));
    EXPECT_EQ(defaults->deleteButtons().back()->center(),
              (gfx::Point{320 * (defaults->numberOfPages() - 1) + 284.5, 145.5}));
    const auto cartoon = panel->pagesForTab(KNChatEmotionView::kLuoxiaohei);
    EXPECT_EQ(cartoon->itemCountPerPage(), 8u);
    EXPECT_TRUE(cartoon->deleteButtons().empty());
    EXPECT_EQ(panel->pagesForTab(999), nullptr);

    // The emoticon button with neither keyboard nor panel open: the extension panel, the emoticons over it.
    bar->emotionButtonTouchUp();
    advanceBy(1);
    EXPECT_FALSE(bar->emotionViewContainer()->isHidden());
    EXPECT_FALSE(bar->bottomExtView()->isHidden());
    EXPECT_TRUE(bar->emotionButton()->triggered());
    EXPECT_EQ(panel->visiblePages(), defaults);
    writePicture(*window, "chat_emoticon_panel");

    // A small emoticon goes into the text, a cartoon one is sent, the delete key takes the whole code.
    defaults->emotionButtons().front()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    const std::string first = KNEmotionMap::sharedInstance().defaultEmotionsArray().front().escapeCode();
    EXPECT_EQ(bar->textView()->text(), first);
    panel->changeEmotions(KNChatEmotionView::kLuoxiaohei);
    EXPECT_EQ(panel->visiblePages(), cartoon);
    cartoon->emotionButtons().front()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(recorder->gifs.size(), 1u);
    EXPECT_TRUE(KNChatMucBottomToolBar::isGifEmotion(recorder->gifs.front()));
    defaults->deleteButtons().front()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(bar->textView()->text(), "");
    // The send key sends the text.
    bar->textView()->setText("好");
    bar->textDidChange();
    EXPECT_TRUE(panel->sendButton()->isEnabled());
    panel->sendButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(recorder->texts, std::vector<std::string>{"好"});
}

} // namespace
