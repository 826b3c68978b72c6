// The custom navigation bar: layout of back, title, arrow and the right side, extend buttons, count badges and
// red dots, title taps that open the menu, skins and the back button.

#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/gfx/Image.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// Keeps the flag of each call in order, so a test can check both how often the bar reported and
// which state it told. An empty list means the delegate was not called.
class BarDelegate : public KNNavigationBarDelegate {
public:
    void navigationBar(KNNavigationBar& bar, bool didClickExpand) override {
        (void)bar;
        calls.push_back(didClickExpand);
    }
    std::vector<bool> calls;
};

std::shared_ptr<ui::Button> sizedButton(double width, double height) {
    return ui::Button::create({0, 0, width, height});
}

// Each test gets a fresh 320 x 44 bar at the window's origin, so window and bar coordinates are
// the same and the expected frames can be worked out by hand. The delegate exists before the
// constructor body runs, because its member initializer comes first.
class KNNavigationBarTest : public testsupport::ScreensTest {
protected:
    KNNavigationBarTest() {
        bar = KNNavigationBar::create({0, 0, 320, 44});
        bar->setBarDelegate(delegate);
        window->addSubview(bar);
    }
    // Marks the bar dirty and runs the layout at once. The tests read frames straight after
    // changing the bar, and without this they could read the frames of an earlier layout.
    void layout() {
        bar->setNeedsLayout();
        bar->layoutIfNeeded();
    }
    // Lays out first, so that the tap is judged against the current buttons and title. The y of 22
    // is the middle of the 44-point bar. Time is moved on after the tap so that two calls in a row
    // count as separate taps.
    void tapAt(double x) {
        layout();
        input().tap({x, 22});
        advanceBy(0.5);
    }
    // Whether the picture shown is the skin's picture of the key (stretched or not).
    bool shows(const ui::ImageView& view, std::string_view key) {
        const gfx::ImagePtr expected = skin()->imageForKey(key);
        return expected && view.image() && view.image()->bitmap() == expected->bitmap();
    }

    std::shared_ptr<KNNavigationBar> bar;
    std::shared_ptr<BarDelegate> delegate = std::make_shared<BarDelegate>();
};

TEST_F(KNNavigationBarTest, NewBarShowsBackButtonOnlyAndLaysOutBackAndTitle) {
    EXPECT_EQ(bar->barHeight(), 44);
    EXPECT_TRUE(bar->backButtonEnable());
    EXPECT_FALSE(bar->backButton()->isHidden());
    EXPECT_TRUE(bar->expandView()->isHidden());
    EXPECT_TRUE(bar->rightButton()->isHidden());
    EXPECT_TRUE(bar->seperatorImg()->isHidden());
    EXPECT_FALSE(bar->isExpand());
    EXPECT_TRUE(bar->isRegisteredForSkinChanges());

    bar->setTitle("新鲜事");
    layout();
    // No picture yet: the back button takes 49 x 44 at x 5.
    EXPECT_EQ(bar->backButton()->frame(), gfx::Rect(5, 0, 49, 44));
    EXPECT_EQ(bar->backgroundView()->frame(), gfx::Rect(0, 0, 320, 44));
    EXPECT_EQ(bar->titleLabel()->text(), "新鲜事");
    // 66 is the back button's x of 5, its width of 49 and a gap of 12. With nothing on the right
    // side, the title may run to the bar's edge at 320.
    EXPECT_EQ(bar->titleLabel()->frame().x(), 66);
    EXPECT_EQ(bar->titleLabel()->frame().maxX(), 320);

    bar->setIsCatalog(true);
    layout();
    EXPECT_EQ(bar->backButton()->frame(), gfx::Rect(0, 0, 49, 44));
    EXPECT_FALSE(bar->seperatorImg()->isHidden());
    // The separator starts where the back button ends, and y 8 centres its 28 points in the bar:
    // (44 - 28) / 2 = 8.
    EXPECT_EQ(bar->seperatorImg()->frame(), gfx::Rect(49, 8, 2, 28));
    // In this mode the back button moves from x 5 to 0 and the separator's 2 points are added, so
    // the title starts at 63 instead of 66.
    EXPECT_EQ(bar->titleLabel()->frame().x(), 49 + 12 + 2);

    bar->setBackButtonEnable(false);
    layout();
    EXPECT_TRUE(bar->backButton()->isHidden());
    // Without a back button the title does not move to the left edge, but starts at a fixed 60.
    EXPECT_EQ(bar->titleLabel()->frame().x(), 60);
}

TEST_F(KNNavigationBarTest, ExtendButtonsLineUpFromTheRightAndBoundTheTitle) {
    bar->setExpandEnable(true);
    bar->setTitle("一个非常非常非常非常非常长的标题");
    ASSERT_TRUE(bar->addExtendButtons({sizedButton(40, 30), sizedButton(40, 30), sizedButton(40, 30)}));
    layout();
    const auto& buttons = bar->extendButtons();
    // The last is centred 29 points from the right edge, each further one 40 + 9 further left.
    EXPECT_EQ(buttons[2]->frame(), gfx::Rect(271, 7, 40, 30));
    EXPECT_EQ(buttons[1]->frame(), gfx::Rect(222, 7, 40, 30));
    EXPECT_EQ(buttons[0]->frame(), gfx::Rect(173, 7, 40, 30));
    const double arrowWidth = bar->expandView()->image()->size().width;
    const gfx::Rect title = bar->titleLabel()->frame();
    EXPECT_EQ(title.x(), 66);
    // The title gets what is left between its start at 66 and the first button at 173, less a gap
    // of 6 and the arrow. The arrow therefore ends exactly where the buttons begin.
    EXPECT_EQ(title.width(), 173 - 66 - 6 - arrowWidth);
    // A long title is cut, and the arrow follows the space it was given.
    EXPECT_EQ(bar->expandView()->frame().x(), title.maxX() + 6);

    // A button tagged to keep its frame still takes its place in the count.
    const auto own = sizedButton(20, 20);
    own->setFrame({5, 5, 20, 20});
    bar->cleanExtendButtons();
    bar->addExtendButton(sizedButton(40, 30));
    bar->addExtendButton(own, KNNavigationBar::kOwnFrameButtonTag);
    layout();
    EXPECT_EQ(own->frame(), gfx::Rect(5, 5, 20, 20));
    // The tagged button is last and holds the place at 271 although it is not moved there, so the
    // button before it still lands on the second place, 222.
    EXPECT_EQ(bar->extendButtons()[0]->frame(), gfx::Rect(222, 7, 40, 30));
}

TEST_F(KNNavigationBarTest, ExtendButtonsAreCappedAtThreeAndReplacedByTag) {
    std::vector<std::shared_ptr<ui::Button>> first{sizedButton(1, 1), sizedButton(1, 1)};
    first[1]->setTag(5);
    ASSERT_TRUE(bar->addExtendButtons(first));
    const auto fourth = sizedButton(1, 1);
    // Two buttons are already in, so the first of these three fills the last place and the second
    // is refused. The result is false although one button was added: a false return does not mean
    // that the bar is unchanged.
    EXPECT_FALSE(bar->addExtendButtons({sizedButton(1, 1), fourth, sizedButton(1, 1)}));
    EXPECT_EQ(bar->extendButtons().size(), 3u);
    EXPECT_EQ(fourth->superview(), nullptr);
    EXPECT_FALSE(bar->addExtendButton(nullptr));
    // An empty list counts as success, while a null button is refused.
    EXPECT_TRUE(bar->addExtendButtons({}));

    const auto replacement = sizedButton(1, 1);
    // The bar is full, yet this succeeds: the button that already has tag 5 is taken out first,
    // which frees a place. The new button goes to the end of the list, not to the old one's
    // position in the middle.
    EXPECT_TRUE(bar->addExtendButton(replacement, 5));
    EXPECT_EQ(bar->extendButtons().size(), 3u);
    EXPECT_EQ(first[1]->superview(), nullptr);
    EXPECT_EQ(bar->extendButtons().back(), replacement);
    EXPECT_EQ(replacement->tag(), 5);

    int taps = 0;
    // Makes room for the next button, which carries a new tag and would otherwise be refused by
    // the limit of three.
    bar->cleanExtendButtonWithTag(5);
    EXPECT_TRUE(bar->addExtendButtonWithTarget([&](ui::Control&) { ++taps; }, nullptr, nullptr, 7));
    // No picture was given to take a size from, so the button gets 45 x 44.
    EXPECT_EQ(bar->extendButtons().back()->frame().size, gfx::Size(45, 44));
    bar->extendButtons().back()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);

    bar->cleanExtendButtons();
    EXPECT_TRUE(bar->extendButtons().empty());
    EXPECT_EQ(first[0]->superview(), nullptr);
}

TEST_F(KNNavigationBarTest, RightButtonTakesThePlaceOfTheExtendButtons) {
    const auto extend = sizedButton(40, 30);
    bar->addExtendButton(extend);
    bar->rightButton()->setFrame({0, 0, 60, 30});
    bar->setAppendleftoffsize(10);
    bar->setRightButtonEnable(true);
    layout();
    // The extend button is hidden but stays in the bar, and the layout leaves its frame as it was
    // created instead of giving it a place from the right edge.
    EXPECT_TRUE(extend->isHidden());
    EXPECT_EQ(extend->frame(), gfx::Rect(0, 0, 40, 30));
    EXPECT_EQ(bar->rightButton()->frame(), gfx::Rect(320 - 5 - 10 - 60, 7, 60, 30));
    // The title stops at the right button's left edge: 320 - 5 - 10 - 60 = 245.
    EXPECT_EQ(bar->titleLabel()->frame().maxX(), 245);

    // The call acts on whichever side is in use. While the right button is on, only that one is
    // disabled; after it is switched off, the same call reaches the extend buttons.
    bar->setExtendButtonsEnable(false);
    EXPECT_FALSE(bar->rightButton()->isEnabled());
    EXPECT_TRUE(extend->isEnabled());
    bar->setRightButtonEnable(false);
    bar->setExtendButtonsEnable(false);
    EXPECT_FALSE(extend->isEnabled());

    // Without a frame size the picture sizes the right button.
    bar->setRightButtonEnable(true);
    bar->rightButton()->setFrame({});
    bar->rightButton()->setImage(skin()->imageForKey("navigationbar_btn_back"));
    layout();
    EXPECT_EQ(bar->rightButton()->frame().size, skin()->imageForKey("navigationbar_btn_back")->size());
}

TEST_F(KNNavigationBarTest, BadgesShowCountsOnTheirPictures) {
    struct Case {
        int32_t count;
        double alpha;
        std::string text;
        const char* picture;
        double badgeWidth;
        double labelX;
    };
    // One digit uses the 18-point picture, two digits the 23-point one, and counts above 99 show
    // 99. The label is 18 wide and centred on the badge: 27 + (23 - 18) / 2 = 29.5. For 0 only the
    // alpha changes, so that row expects the text and picture left by the row before it. It must
    // stay last, and the views must be shared between the rows.
    const Case cases[] = {
        {5, 1, "5", "chat_tip_bg", 18, 27},        {10, 1, "10", "ellipse_tip_bg", 23, 29.5},
        {99, 1, "99", "ellipse_tip_bg", 23, 29.5}, {100, 1, "99", "ellipse_tip_bg", 23, 29.5},
        {0, 0, "99", "ellipse_tip_bg", 23, 29.5},
    };
    ui::ImageView badge;
    ui::Label label;
    for (const Case& c : cases) {
        bar->updateTipView(badge, label, c.count);
        EXPECT_EQ(badge.alpha(), c.alpha) << c.count;
        EXPECT_EQ(label.alpha(), c.alpha) << c.count;
        EXPECT_EQ(label.text(), c.text) << c.count;
        EXPECT_TRUE(shows(badge, c.picture)) << c.count;
        EXPECT_EQ(badge.frame(), gfx::Rect(27, 5, c.badgeWidth, 18)) << c.count;
        // The label's middle is at 3.5 + 9 = 12.5 and the badge's at 5 + 9 = 14, so the digits sit
        // 1.5 points above the centre.
        EXPECT_EQ(label.frame(), gfx::Rect(c.labelX, 3.5, 18, 18)) << c.count;
    }
}

TEST_F(KNNavigationBarTest, MessageAndTipsCountsSitOnTheFirstOfTwoButtons) {
    bar->addExtendButtons({sizedButton(45, 44), sizedButton(45, 44)});
    const auto& first = bar->extendButtons()[0];
    const auto dot = bar->notifyRedDot();
    EXPECT_EQ(dot->superview(), first);

    bar->showTipIcon(3, KNNavigationBar::kMessageRedDot);
    EXPECT_EQ(bar->messageTipIcon()->superview(), first);
    // The label has to be the last subview, or the badge picture would be drawn over the number.
    EXPECT_EQ(first->subviews().back(), bar->messageTipLabel());
    EXPECT_EQ(bar->messageTipLabel()->text(), "3");
    // On the first button the badge and its label stand 4 points further left than updateTipView
    // puts them, at 23 instead of 27.
    EXPECT_EQ(bar->messageTipIcon()->frame().x(), 27 - 4);
    EXPECT_EQ(bar->messageTipLabel()->frame().x(), 27 - 4);
    // The dot and the count exclude each other: a message count above zero hides the dot.
    EXPECT_EQ(dot->alpha(), 0);

    // A tips count of 0 takes the number away and brings the dot back in its place.
    bar->showTipIcon(0, KNNavigationBar::kTipsRedDot);
    EXPECT_EQ(bar->messageTipIcon()->alpha(), 0);
    EXPECT_EQ(dot->alpha(), 1);
    // A type name the bar does not know leaves the dot as it is.
    bar->showTipIcon(4, "other");
    EXPECT_EQ(dot->alpha(), 1);
}

TEST_F(KNNavigationBarTest, ChatCountShowsTheLittleDotOnlyForStoredChatsWithoutCount) {
    KCMainUser::sharedInstance()->setUserId(7000000001);
    // The stored chat has to be there before the zero count is shown, because the little dot
    // depends on it and not on the count alone.
    KCDataPersistenceAssistant::sharedInstance()->addRedDotValueWithArray(base::Array{base::Value("9:")},
                                                                          KCDataPersistenceAssistant::kRedDotChat);
    bar->addExtendButtons({sizedButton(45, 44), sizedButton(45, 44)});
    const auto& second = bar->extendButtons()[1];
    // The news feed hid its chat button under a tip button.
    second->setTag(KNNavigationBar::kNewsFeedChatButtonTag);
    second->setAlpha(0);
    // The tip view is a child of the bar itself and not one of the extend buttons, so it is found
    // by its tag.
    const auto tip = ui::View::create({0, 0, 45, 44});
    tip->setTag(KNNavigationBar::kNewsFeedTipButtonTag);
    bar->addSubview(tip);

    // One call with count 0 does three things: it hides the numbered badge, shows the little dot
    // for the stored chat, and undoes the news feed's swap by making the chat button visible and
    // removing the tip view.
    bar->showTipIcon(0, KNNavigationBar::kChatRedDot);
    EXPECT_EQ(bar->chatTipIcon()->superview(), second);
    EXPECT_EQ(bar->chatTipLittleIcon()->superview(), second);
    EXPECT_EQ(bar->chatTipIcon()->alpha(), 0);
    EXPECT_EQ(bar->chatTipLittleIcon()->alpha(), 1);
    EXPECT_EQ(second->alpha(), 1);
    EXPECT_EQ(tip->superview(), nullptr);

    bar->showTipIcon(12, KNNavigationBar::kChatRedDot);
    EXPECT_EQ(bar->chatTipLabel()->text(), "12");
    EXPECT_EQ(bar->chatTipIcon()->alpha(), 1);
    // The chat is still stored, but a count above zero wins: only the numbered badge is shown.
    EXPECT_EQ(bar->chatTipLittleIcon()->alpha(), 0);
}

TEST_F(KNNavigationBarTest, CleanedButtonsGetFreshBadgesOnTheNextPair) {
    bar->addExtendButtons({sizedButton(45, 44), sizedButton(45, 44)});
    // Taken before the cleaning, which removes the button this icon hangs on. The next pair needs
    // an icon of its own; the old one would stay with a button that is no longer in the bar.
    const auto oldIcon = bar->messageTipIcon();
    bar->cleanExtendButtons();
    bar->addExtendButtons({sizedButton(45, 44), sizedButton(45, 44)});
    EXPECT_NE(bar->messageTipIcon(), oldIcon);
    EXPECT_EQ(bar->messageTipIcon()->superview(), bar->extendButtons()[0]);
}

TEST_F(KNNavigationBarTest, TitleTapsToggleTheMenuOnlyInTheTitleAreaWhileExpandable) {
    bar->setTitle("标题");
    bar->addExtendButton(sizedButton(40, 30));
    tapAt(150);
    EXPECT_TRUE(delegate->calls.empty()); // not expandable yet

    bar->setExpandEnable(true);
    // The first tap opens and the second closes, so the delegate gets true and then false. The tap
    // before setExpandEnable must not have changed the state, or the order would be reversed.
    tapAt(150);
    tapAt(150);
    EXPECT_EQ(delegate->calls, (std::vector<bool>{true, false}));
    tapAt(30);  // left of the title
    // The one button is 40 wide and starts at 271, so this tap is on its very first point. It pins
    // the border between title and button.
    tapAt(271); // the extend button
    EXPECT_EQ(delegate->calls.size(), 2u);

    // Without buttons the title area runs to the right edge.
    bar->cleanExtendButtons();
    tapAt(315);
    EXPECT_EQ(delegate->calls.size(), 3u);

    bar->rightButton()->setFrame({0, 0, 60, 30});
    bar->setRightButtonEnable(true);
    // The right button covers 255 to 315, so the same area that opened the menu a moment ago now
    // belongs to the button and the count stays at 3.
    tapAt(300);
    EXPECT_EQ(delegate->calls.size(), 3u);
}

TEST_F(KNNavigationBarTest, ExpandStateTurnsTheArrowAndAlwaysTellsTheDelegate) {
    bar->setIsExpand(true);
    EXPECT_FALSE(bar->isExpand()); // ignored while not expandable
    EXPECT_TRUE(delegate->calls.empty());

    bar->setExpandEnable(true);
    bar->setIsExpand(true);
    // Setting the same state again still calls the delegate, so a receiver must cope with repeated
    // values.
    bar->setIsExpand(true);
    EXPECT_EQ(delegate->calls, (std::vector<bool>{true, true}));
    advanceBy(0.15);
    // The presentation layer gives the transform as it shows in mid-animation. After 0.15 s the
    // arrow has started to turn; after 0.35 s in total it has to be fully turned.
    const gfx::AffineTransform halfway = bar->expandView()->layer()->presentation().transform;
    EXPECT_FALSE(halfway.isIdentity());
    advanceBy(0.2);
    const gfx::AffineTransform turned = gfx::AffineTransform::makeRotation(std::numbers::pi);
    // The a entry of a rotation is the cosine of its angle, so half a turn gives -1. The tolerance
    // allows for rounding in the trigonometry.
    EXPECT_NEAR(bar->expandView()->layer()->presentation().transform.a, turned.a, 1e-9);
    // A layout keeps the open arrow turned.
    layout();
    EXPECT_NEAR(bar->expandView()->transform().a, -1, 1e-9);
}

TEST_F(KNNavigationBarTest, SkinChangeRestylesAndPicksTheBackPictureForTheMode) {
    changeSkin(KCResManager::kSkinTypeNight);
    // Either the image view or the button's current image may carry the picture. The expected
    // picture is looked up after the change, so it comes from the new skin.
    EXPECT_TRUE(shows(*bar->backButton()->imageView(), "navigationbar_btn_back") ||
                bar->backButton()->currentImage()->bitmap() == skin()->imageForKey("navigationbar_btn_back")->bitmap());
    EXPECT_EQ(bar->backButton()->imageForState(ui::ControlStateHighlighted)->bitmap(),
              skin()->imageForKey("navigationbar_btn_back_hl")->bitmap());
    EXPECT_EQ(bar->titleLabel()->textColor(), *skin()->colorForKey("2NavigationBarTitle"));

    // The mode is set before the second skin change, so the restyling has to look at it and pick
    // the list picture instead of the back arrow.
    bar->setIsCatalog(true);
    changeSkin(KCResManager::kSkinTypeLight);
    EXPECT_EQ(bar->backButton()->currentImage()->bitmap(), skin()->imageForKey("navigationbar_btn_list")->bitmap());
    EXPECT_TRUE(shows(*bar->seperatorImg(), "navigationbar_seperator"));
}

TEST_F(KNNavigationBarTest, ClearedBackButtonHasTheBackPicturesAndNoAction) {
    const auto old = bar->backButton();
    // Gives the old button an action, so that the empty target list further down shows that
    // nothing was carried over to the new button.
    old->addTarget(this, ui::ControlEventTouchUpInside, [](ui::Control&) {});
    bar->clearBackBtn();
    EXPECT_EQ(old->superview(), nullptr);
    EXPECT_EQ(bar->backButton()->superview(), bar);
    EXPECT_TRUE(bar->backButton()->allTargets().empty());
    EXPECT_EQ(bar->backButton()->currentImage()->bitmap(), skin()->imageForKey("navigationbar_btn_back")->bitmap());
}

TEST_F(KNNavigationBarTest, PictureOfABarWithMenuAndBadges) {
    bar->clearBackBtn();
    bar->setTitle("新鲜事");
    bar->setExpandEnable(true);
    // The buttons get no action because they are only drawn here. Two are needed: the message
    // badge goes on the first and the chat badge on the second.
    bar->addExtendButtonWithTarget(nullptr, skin()->imageForKey("navigationbar_btn_list"), nullptr, 1);
    bar->addExtendButtonWithTarget(nullptr, skin()->imageForKey("navigationbar_btn_list"), nullptr, 2);
    bar->showTipIcon(8, KNNavigationBar::kMessageRedDot);
    bar->showTipIcon(120, KNNavigationBar::kChatRedDot);
    layout();
    writePicture(*bar, "navigation_bar");
    EXPECT_EQ(bar->messageTipLabel()->text(), "8");
    // The count of 120 is cut to 99, as in the badge table.
    EXPECT_EQ(bar->chatTipLabel()->text(), "99");
}

} // namespace
