// The drop-down selector and the nearby bars built on it: entries and the button's title, the list sliding
// open and shut with taps during a slide ignored, an interrupted slide, the list's height bound, a choice, the
// filter bar keeping one list open, and the button bar's layout and choices.

#include "KNClasses/Places/KCComboBoxView.h"
#include "KNClasses/Places/KNNNearByToolbars.h"

#include "tests/KNClasses/Places/PlacesFixture.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Json.h"
#include "platform/gfx/TextMeasure.h"

#include <gtest/gtest.h>

namespace {

// Operates the drop-down box and the two bars as a user or page would, by button events, row
// selections and direct calls, and checks frames, titles and what the delegate is told. One
// listener writes both kinds of callback into a single list of strings, so a comparison covers
// their order as well as their content. Slides finish when a test advances the time or removes the
// animations and lets the run loop go idle. Entries for the bars are written as JSON; text that
// can't be parsed becomes a null value.
base::Value jsonOf(std::string_view text) {
    return base::Json::read(text).value_or(base::Value());
}

class Listener : public KCComboBoxListDelegate, public KNNNearBySelectedToolbarDelegate {
public:
    void didSelectComboBoxWithItem(const KCComboBoxItemPtr& item) override { heard.push_back("item " + item->title()); }
    void comboBoxList(KCComboBoxView&, bool isOpend) override { heard.push_back(isOpend ? "open" : "closed"); }
    // A null value is written as "nil", which keeps it apart from an entry whose data is an empty
    // dictionary, written as "{}".
    void toolbarClicked(const base::Value& itemInfo) override {
        heard.push_back("clicked " + (itemInfo.isNull() ? std::string("nil") : base::Json::write(itemInfo)));
    }
    std::vector<std::string> heard;
};

// Supplies boxes already placed in the window, with one listener shared by the boxes and bars of a
// test. A test that opens a second box has to clear the earlier messages itself.
class KCComboBoxViewTest : public placestest::PlacesTest {
protected:
    // Entries go in while the list is shut, because an open box refuses them. The delegate is set
    // afterwards, so the listener hears only what happens once the box is ready.
    std::shared_ptr<KCComboBoxView> boxWith(std::initializer_list<const char*> titles, double maxHeight = 300) {
        auto box = KCComboBoxView::create(gfx::Rect(10, 100, 150, 32), maxHeight);
        for (const char* title : titles) {
            EXPECT_TRUE(box->insertItemWithTitle(title));
        }
        box->setDelegate(listener);
        window->addSubview(box);
        return box;
    }
    // Goes through the button's control event, so the box's own tap handling runs, including its
    // check for a slide in progress.
    void tapButton(KCComboBoxView& box) { box.toolBarButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside); }

    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(KCComboBoxViewTest, InsertionsFillTheListAndTheFirstTitleGoesOnTheButton) {
    const auto box = KCComboBoxView::create(gfx::Rect(0, 0, 150, 32), 300);
    EXPECT_EQ(box->toolBarButton()->currentTitle(), std::nullopt);
    EXPECT_FALSE(box->insertItem(nullptr));
    // The list is still empty, so position 7 becomes position 0 and the entry supplies the
    // button's title.
    EXPECT_TRUE(box->insertItemWithTitle("全部", 7)) << "past the end appends";
    EXPECT_TRUE(box->insertItemWithTitle("男生"));
    EXPECT_TRUE(box->insertItemWithTitle("女生", 1));
    EXPECT_EQ(box->toolBarButton()->currentTitle(), std::optional<std::string>("全部"));
    EXPECT_EQ(box->buttonArrow()->superview(), box->toolBarButton());
    std::vector<std::string> titles;
    for (const auto& item : box->listItems()) {
        titles.push_back(item->title());
    }
    // Position 1 puts the third insertion between the first two; the default position is the end.
    EXPECT_EQ(titles, (std::vector<std::string>{"全部", "女生", "男生"}));
    // With three entries the valid choices are 0 to 2. A refused choice returns false.
    EXPECT_FALSE(box->setSelectedItem(3));
    EXPECT_FALSE(box->setSelectedItem(-1));
    EXPECT_TRUE(box->setSelectedItem(2));
    EXPECT_EQ(box->toolBarButton()->currentTitle(), std::optional<std::string>("男生"));
    // The arrow sits at the end of the centred title.
    const double title = gfx::TextMeasure::sizeOfLine("男生", box->toolBarButton()->titleLabel()->font()).width;
    // A title of width w centred in 150 points ends at (150 + w) / 2, rounded to a whole point. A
    // 30 point title would put the arrow at 90.
    EXPECT_EQ(box->buttonArrow()->frame().x(), std::round((150 + title) / 2));
    // Nothing goes in while the list is open.
    box->showOrHideList(false, false);
    // The first argument of showOrHideList is true to close and false to open; the second asks for
    // a slide. Without one the state has changed by the time the call returns.
    EXPECT_TRUE(box->isListShowed());
    EXPECT_FALSE(box->insertItemWithTitle("不限"));
    EXPECT_EQ(box->listItems().size(), 3u);
    // An empty reset keeps the button's title.
    box->showOrHideList(true, false);
    EXPECT_TRUE(box->resetItems({}));
    EXPECT_EQ(box->toolBarButton()->currentTitle(), std::optional<std::string>("男生"));
}

TEST_F(KCComboBoxViewTest, ASecondTapDuringTheSlideIsIgnoredAndAChoiceClosesAfterTellingTheDelegate) {
    const auto box = boxWith({"全部", "男生", "女生"});
    tapButton(*box);
    tapButton(*box);
    EXPECT_TRUE(box->isListAnimating());
    EXPECT_EQ(listener->heard, std::vector<std::string>{"open"}) << "told at the start of the slide";
    // The extra 0.05 seconds carries the clock safely past the end of the slide.
    advanceBy(KCComboBoxView::kAnimationDuration + 0.05);
    EXPECT_FALSE(box->isListAnimating());
    EXPECT_TRUE(box->isListShowed()) << "the second tap came during the slide";
    // The box itself grows while open, by three rows of 45 points: 32 + 135 = 167. It must shrink
    // back to 32 on closing.
    EXPECT_EQ(box->frame().height(), 32 + 3 * 45);
    EXPECT_EQ(box->listTable()->frame(), gfx::Rect(0, 0, 150, 135));
    EXPECT_TRUE(box->toolBarButton()->isHighlighted());
    EXPECT_NE(box->buttonArrow()->transform(), gfx::AffineTransform()) << "the arrow points up";
    writePicture(*window, "combo_box_open");

    box->didSelectRowAtIndexPath(*box->listTable(), ui::IndexPath::forRow(2, 0));
    // The title changes at once, while the list is still sliding shut.
    EXPECT_EQ(box->toolBarButton()->currentTitle(), std::optional<std::string>("女生"));
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"open", "item 女生"})) << "closing is told at its end";
    advanceBy(KCComboBoxView::kAnimationDuration + 0.05);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"open", "item 女生", "closed"}));
    EXPECT_FALSE(box->isListShowed());
    EXPECT_EQ(box->frame().height(), 32);
    // A closed list is taken out of the view tree, not just shrunk to nothing.
    EXPECT_EQ(box->listTable()->superview(), nullptr);
    EXPECT_EQ(box->buttonArrow()->transform(), gfx::AffineTransform());
}

TEST_F(KCComboBoxViewTest, AnInterruptedSlideStillEndsAndTheListIsHeldToItsHeight) {
    const auto box = boxWith({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    tapButton(*box);
    // The list and the arrow are animated separately, so both layers have to be cleared to cut the
    // slide short. The run loop then delivers the completions that end it.
    box->listTable()->layer()->removeAllAnimations();
    box->buttonArrow()->layer()->removeAllAnimations();
    runUntilIdle();
    EXPECT_FALSE(box->isListAnimating()) << "a slide cut short ends like a finished one";
    EXPECT_TRUE(box->isListShowed());
    // Ten rows of 45 need 450 points, but the box was made with a maximum of 300.
    EXPECT_EQ(box->listTable()->frame().height(), 300);
    EXPECT_EQ(box->listTable()->contentSize().height, 450) << "ten rows scroll inside 300 points";
    tapButton(*box);
    box->listTable()->layer()->removeAllAnimations();
    box->buttonArrow()->layer()->removeAllAnimations();
    runUntilIdle();
    EXPECT_FALSE(box->isListAnimating());
    EXPECT_FALSE(box->isListShowed());
    EXPECT_EQ(box->listTable()->superview(), nullptr);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"open", "closed"}));

    // An empty box opens to an empty list and still says so.
    const auto empty = boxWith({});
    // The first box used the same listener, so its "open" and "closed" would still be in the list.
    listener->heard.clear();
    empty->showOrHideList(false, false);
    EXPECT_EQ(empty->listTable()->frame().height(), 0);
    EXPECT_EQ(listener->heard, std::vector<std::string>{"open"});
}

TEST_F(KCComboBoxViewTest, TheFilterBarKeepsOneListOpenAndTellsThePageOfTheFirstOpenAndLastClose) {
    const base::Value left = jsonOf(R"([{"title":"全部","itemInfo":{"parameters":{"type":1}}},
        {"title":"美食","itemInfo":{"parameters":{"type":2}}}, 7])");
    const base::Value right = jsonOf(R"([{"title":"1千米"},{"title":"3千米"}])");
    const auto bar = KNNNearByFilterToolbar::create(gfx::Rect(0, 44, 320, 70.012), "附近的优惠", left, right);
    bar->setDelegate(listener);
    window->addSubview(bar);
    EXPECT_EQ(bar->topTitleBarLabel()->text(), "附近的优惠");
    // The fractions of the bar's height give a top of about 32.51 and a height of about 31.71.
    EXPECT_EQ(bar->leftComboBox()->frame(), gfx::Rect(10, 70.012 * 0.4643, 152, 70.012 * 0.4529));
    EXPECT_EQ(bar->rightComboBox()->frame().x(), 160) << "the buttons overlap by two points";
    // Rows are one and a half times the button's height here, about 47.56 points, in place of the
    // 45 of a plain box.
    EXPECT_DOUBLE_EQ(bar->leftComboBox()->cellHeigth(), 1.5 * 70.012 * 0.4529);
    EXPECT_EQ(bar->leftComboBox()->listItems().size(), 2u) << "only dictionaries are entries";
    // The left box has two entries, so 5 is out of range and its title stays. The right choice is
    // still applied: one bad index doesn't block the other.
    bar->setSelectedItem(5, 1);
    EXPECT_EQ(bar->leftComboBox()->toolBarButton()->currentTitle(), std::optional<std::string>("全部"));
    EXPECT_EQ(bar->rightComboBox()->toolBarButton()->currentTitle(), std::optional<std::string>("3千米"));

    bar->leftComboBox()->showOrHideList(false, true);
    advanceBy(0.4);
    // Opening the right list makes the bar close the left one. Both boxes change state, but the
    // bar passes on neither the left close nor the right open, since the page cares whether any
    // list is open.
    bar->rightComboBox()->showOrHideList(false, true);
    advanceBy(0.4);
    EXPECT_FALSE(bar->leftComboBox()->isListShowed());
    EXPECT_TRUE(bar->rightComboBox()->isListShowed());
    EXPECT_EQ(listener->heard, std::vector<std::string>{"open"}) << "a list stayed open throughout";
    // The choice is passed on at once; "closed" follows when the slide ends, as no other list is
    // open by then.
    bar->rightComboBox()->didSelectRowAtIndexPath(*bar->rightComboBox()->listTable(), ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"open", "item 1千米"}));
    advanceBy(0.4);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"open", "item 1千米", "closed"}));
    bar->hideAllComboBox();
    advanceBy(0.4);
    EXPECT_EQ(listener->heard.size(), 3u) << "closed lists ignore it";
}

TEST_F(KCComboBoxViewTest, TheButtonBarPlacesItsButtonsAndReportsTheChosenEntrysData) {
    const base::Value items =
        jsonOf(R"([{"title":"热门","itemInfo":{"parameters":{"sort":"hot"}}}, 3, {"itemInfo":{}}])");
    const auto bar = KNNNearBySelectedToolbar::create(gfx::Rect(0, 44, 320, 70.012), "排序", items);
    bar->setDelegate(listener);
    // Stops the test before the missing buttons would be dereferenced below.
    ASSERT_TRUE(bar->buttonAt(0) && bar->buttonAt(2));
    EXPECT_EQ(bar->buttonAt(1), nullptr) << "no button for a non-dictionary, its place kept";
    // Neighbours overlap by 4 points: three widths of 104.33 less two overlaps make 305, which is
    // 320 less a margin of 7.5 on both sides. The third button thus starts at 7.5 + 2 * 100.33,
    // about 208.17.
    EXPECT_NEAR(bar->buttonAt(0)->frame().width(), 104.33, 0.01);
    EXPECT_EQ(bar->buttonAt(0)->frame().x(), 7.5);
    EXPECT_NEAR(bar->buttonAt(2)->frame().x(), 208.17, 0.01);
    // The third entry has no title, so the button shows this fallback.
    EXPECT_EQ(bar->buttonAt(2)->currentTitle(), std::optional<std::string>("default"));
    EXPECT_EQ(bar->selectedButton(), 0);
    const auto skin = KCResManager::sharedInstance();
    EXPECT_EQ(bar->buttonAt(0)->currentBackgroundImage(), skin->imageForKey("lbs_tabbar_btn_hl"));

    // The second tap on button 0 hits a button that is already selected and must be reported
    // again. The bar isn't in a window yet; the control events work without one.
    bar->buttonAt(2)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    bar->buttonAt(0)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    bar->buttonAt(0)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"clicked {}", R"(clicked {"parameters":{"sort":"hot"}})",
                                                         R"(clicked {"parameters":{"sort":"hot"}})"}));
    EXPECT_EQ(bar->buttonAt(2)->currentBackgroundImage(), skin->imageForKey("lbs_tabbar_btn"));
    // Place 1 holds no button. The selected index stays at 0, while button 0 goes back to its
    // normal picture, so the index alone doesn't tell which picture is shown.
    bar->changeSelectedButton(1);
    EXPECT_EQ(bar->selectedButton(), 0) << "no button there";
    EXPECT_EQ(bar->buttonAt(0)->currentBackgroundImage(), skin->imageForKey("lbs_tabbar_btn"));
    bar->changeSelectedButton(2);
    EXPECT_EQ(bar->selectedButton(), 2);
    window->addSubview(bar);
    writePicture(*window, "nearby_button_bar");
}

} // namespace
