// The small group views that stand apart from the screens: the touch indicator that fires once per touch, the
// tag cloud with its chooser, the nearby list's empty view and row, the group's place on the map and the titled
// map marker.

#include "KNClasses/Floors/GroupsShared/KNNLBSEmptyView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Groups/KNGroupLoactionViewController.h"
#include "KNClasses/Groups/KNGroupMapAnnotationView.h"
#include "KNClasses/Groups/KNGroupTagView.h"
#include "KNClasses/Groups/KNGroupTouchIndicatorView.h"
#include "KNClasses/Groups/KNGroupTypeSelectionViewController.h"
#include "KNClasses/Groups/KNLBSGroupEmptyCell.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/TextMeasure.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Adds nothing to the shared screens fixture; it only gives these tests a suite name of their own.
class GroupPeripheryTest : public testsupport::ScreensTest {};

// Shows one group after another on a new map screen and compares both the pin and the group
// record, since the screen writes mended coordinates back to the group it was given.
TEST_F(GroupPeripheryTest, TheMapShowsTheGroupsPlaceSelectedAndMendsImpossibleCoordinatesOnTheRecord) {
    struct Case {
        // The record is filled with floats while the expected values are doubles. 39.99f is not
        // exactly 39.99, which is why the comparisons below allow 1e-4.
        float latitude, longitude;
        std::string place;
        double shownLatitude, shownLongitude;
    };
    // A pair above both upper limits, 95 and 200, is replaced by 39 and 116. Exactly 90 and 180
    // are still accepted, and the negative pair is expected back as given. The empty place name
    // checks that a pin appears without a title as well.
    const Case cases[] = {
        {95, 200, "未名湖", 39.0, 116.0},
        {90, 180, "北极", 90, 180},
        {-95, -200, "", -95, -200},
        {39.99f, 116.31f, "五道口", 39.99, 116.31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        auto group = std::make_shared<KNGroupItem>();
        group->latitude = c.latitude;
        group->longitude = c.longitude;
        group->poiName = c.place;
        auto screen = KNBaseViewController::make<KNGroupLoactionViewController>();
        screen->initWithGroupItem(group);
        window->setRootViewController(KNNavigationController::create(screen));
        window->layoutIfNeeded();
        EXPECT_EQ(screen->title(), "群位置");
        const auto& map = *screen->mapView();
        ASSERT_EQ(map.annotations().size(), 1u);
        const auto& pin = map.annotations()[0];
        // The pin is selected as soon as the screen is laid out, without a tap.
        EXPECT_EQ(map.selectedAnnotation(), pin);
        EXPECT_EQ(pin->title, c.place);
        EXPECT_NEAR(pin->coordinate.latitude, c.shownLatitude, 1e-4);
        EXPECT_NEAR(pin->coordinate.longitude, c.shownLongitude, 1e-4);
        EXPECT_NEAR(group->latitude, c.shownLatitude, 1e-4) << "the record keeps what the map shows";
        EXPECT_NEAR(group->longitude, c.shownLongitude, 1e-4);
        if (c.place == "五道口") {
            advanceBy(1);
            writePicture(*window, "group_location_map");
        }
    }
}

// Records instead of acting: the tag of each button that asked for a new group, and how often the
// recommended groups were wanted.
struct EmptyViewTarget final : KNNLBSEmptyViewTarget {
    void createNewGroup(ui::Button& sender) override { createdWith.push_back(sender.tag()); }
    void recommendedGroup() override { ++recommended; }
    std::vector<int> createdWith;
    int recommended = 0;
};

// Checks the two buttons with and without a target, then the label's colours through a change to
// the night skin and back.
TEST_F(GroupPeripheryTest, TheEmptyViewsButtonsReachItsTargetAndItsTextFollowsTheSkin) {
    auto empty = KNNLBSEmptyView::create(gfx::Rect(30, 0, 290, 400));
    window->addSubview(empty);
    // Without a target (or once it is gone) the buttons do nothing.
    input().tap(empty->createGroupButton()->convertPointTo(empty->createGroupButton()->bounds().center(), nullptr));
    auto target = std::make_shared<EmptyViewTarget>();
    empty->setTarget(target);
    // Each button's centre is converted out of its own coordinates because input() taps at a point
    // of the window. The view starts at x 30, so unconverted points would miss.
    for (const auto& button : {empty->createGroupButton(), empty->goToRecommendedGroup()}) {
        input().tap(button->convertPointTo(button->bounds().center(), nullptr));
    }
    EXPECT_EQ(target->createdWith, std::vector<int>{KNNLBSEmptyView::kCreateGroupTag});
    EXPECT_EQ(target->recommended, 1);
    EXPECT_EQ(empty->descriptionLabel()->textColor(), gfx::Color::rgb255(58, 58, 58));
    writePicture(*window, "group_nearby_empty");

    // The new colours are expected only after the skin's change delay, so the clock is moved on by
    // that much before each check.
    skin()->changeSkinWithType(KCResManager::kSkinTypeNight);
    advanceBy(KCResManager::kSkinChangeDelay);
    EXPECT_EQ(empty->descriptionLabel()->textColor(), gfx::Color::rgb255(96, 104, 110));
    EXPECT_EQ(empty->descriptionLabel()->backgroundColor(), gfx::Color::rgb255(30, 34, 38));
    // Going back shows that the change works both ways, and leaves the light skin set at the end.
    skin()->changeSkinWithType(KCResManager::kSkinTypeLight);
    advanceBy(KCResManager::kSkinChangeDelay);
    EXPECT_EQ(empty->descriptionLabel()->backgroundColor(), gfx::Color::rgb255(230, 236, 240));
}

// Takes one indicator through a short tap, a long hold, a cancelled touch and a touch without an
// action. The counter runs on through all of them, so each step also shows that nothing fired late
// from the one before.
TEST_F(GroupPeripheryTest, TheTouchIndicatorFiresOncePerTouchAndNeverWhenCancelled) {
    auto covered = ui::View::create(gfx::Rect(40, 100, 200, 80));
    window->addSubview(covered);
    // The cover takes the size of the view but starts at 0, 0, not at 40, 100, so it fits only as
    // a subview of the view it was made from.
    const auto cover = KNGroupTouchIndicatorView::initWithView(*covered);
    EXPECT_EQ(cover->frame(), gfx::Rect(0, 0, 200, 80));
    covered->addSubview(cover);
    int fired = 0;
    cover->addTarget([&] { ++fired; });
    // In window coordinates: less the view's origin of 40, 100 this is 100, 40, the middle of the
    // 200 by 80 cover.
    const gfx::Point inside(140, 140);
    const gfx::Color grey(0.5, 0.5, 0.5, 0.2);

    // A short tap fires when the finger lifts.
    input().down(inside);
    EXPECT_EQ(cover->backgroundColor(), grey);
    EXPECT_EQ(fired, 0);
    input().wait(0.3);
    input().up();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cover->backgroundColor(), gfx::Color::clearColor());

    // Held for two seconds: it fires after one, and lifting fires nothing more.
    input().down(inside);
    input().wait(1.1);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(cover->backgroundColor(), gfx::Color::clearColor());
    input().wait(0.9);
    input().up();
    EXPECT_EQ(fired, 2);

    // Cancelled before the second is up: nothing fires, and no timer is left to fire later.
    input().down(inside);
    input().wait(0.5);
    input().cancel();
    input().wait(1);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(cover->isHolding());

    // Without an action it only shows and hides the veil.
    cover->addTarget(nullptr);
    input().tap(inside);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(cover->backgroundColor(), gfx::Color::clearColor());
}

// Ids start at 1, so the tag at index i has the id i + 1; the names repeat after eleven. The tests
// below rely on this when they turn an index into a tag.
std::vector<KNGroupTagItem> tags(int count) {
    static const char* kNames[] = {"摄影", "跑步", "读书", "考研", "电影", "桌游",
                                   "吉他", "美食", "旅行", "篮球", "编程"};
    std::vector<KNGroupTagItem> list;
    for (int i = 0; i < count; ++i) {
        list.push_back({static_cast<uint32_t>(i + 1), kNames[i % 11]});
    }
    return list;
}

// With a number of tags per line the gap is worked out from the screen: (320 - 4 * 44) / 5 = 28.8,
// five gaps around four cells. Three lines then need 3 * 44 + 4 * 28.8 = 247.2 in height.
TEST_F(GroupPeripheryTest, TheTagCloudSpacesEveryGapAlike) {
    // Ten tags, four a line, on the 320-point screen: lines of 4, 4 and 2, gaps of 28.8 both ways.
    const auto cloud = KNGroupTagView::initWithGroupTagInfo(tags(10), 4, KNGroupTagViewCell::kCloudType);
    EXPECT_DOUBLE_EQ(cloud->frame().width(), 320);
    EXPECT_NEAR(cloud->frame().height(), 247.2, 1e-9);
    EXPECT_NEAR(cloud->horizontalSpace(), 28.8, 1e-9);
    EXPECT_NEAR(cloud->verticalSpace(), 28.8, 1e-9);
    ASSERT_EQ(cloud->cells().size(), 10u);
    // Index 5 is the second cell of the second line, so one cell and two gaps lie before it in
    // both directions: 44 + 57.6 = 101.6.
    EXPECT_NEAR(cloud->cells()[5]->frame().x(), 44 + 28.8 * 2, 1e-9);
    EXPECT_NEAR(cloud->cells()[5]->frame().y(), 44 + 28.8 * 2, 1e-9);
    EXPECT_NEAR(cloud->cells()[8]->frame().x(), 28.8, 1e-9) << "the last line starts at the left";
    // A cell carries its tag's id, not its index, so the cell at index 9 answers to 10.
    EXPECT_EQ(cloud->cells()[9]->tag(), 10);
    EXPECT_EQ(cloud->cells()[9]->frame().size, gfx::Size(44, 44));

    // A given gap puts every tag on one line.
    const auto line = KNGroupTagView::initWithGroupTagInfoHorizontalSpace(tags(5), 10, KNGroupTagViewCell::kCloudType);
    EXPECT_DOUBLE_EQ(line->frame().width(), 280);
    EXPECT_DOUBLE_EQ(line->frame().height(), 44 + 10 + 10);

    // No tags: one gap and one cell high.
    EXPECT_NEAR(KNGroupTagView::initWithGroupTagInfo({}, 4, KNGroupTagViewCell::kCloudType)->frame().height(),
                44 + 28.8, 1e-9);
}

// Marks and unmarks tags in every way the chooser offers, confirms, and then compares cancelling
// with confirming an empty choice on a second chooser.
TEST_F(GroupPeripheryTest, TheTagChooserHandsBackMarkedTagsInMarkingOrder) {
    // The optional tells a callback that never ran from one that ran with an empty list, which the
    // end of this test depends on.
    std::optional<std::vector<std::shared_ptr<KNGroupTagViewCell>>> handed;
    auto chooser = KNBaseViewController::make<KNGroupTagSelectionViewController>();
    chooser->initWithGroupTagInfo(tags(10), [&](auto chosen) { handed = std::move(chosen); });
    auto navigation = KNNavigationController::create(chooser);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    const auto& cells = chooser->tagView()->cells();
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(chooser->groupTagScrollView()->contentSize(), chooser->tagView()->frame().size);

    // Marked 7, 2, 4; 2 is unmarked by its mark and 4 by a second tap on the tag.
    for (const int index : {6, 1, 3}) {
        cells[static_cast<size_t>(index)]->tapAction();
    }
    writePicture(*window, "group_tag_chooser");
    EXPECT_EQ(chooser->chosenGroupTagViewArray().size(), 3u);
    // A mark is a button in the tag view whose own tag is the id plus an offset, so looking up 2
    // plus the offset finds the mark and not the cell of tag 2.
    const auto mark = std::dynamic_pointer_cast<ui::Button>(
        chooser->tagView()->viewWithTag(2 + KNGroupTagSelectionViewController::kMarkTagOffset));
    ASSERT_TRUE(mark);
    mark->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    cells[3]->tapAction();
    // Marked last, after 2 and 4 have gone, so 7 and 10 remain in that order.
    cells[9]->tapAction();
    EXPECT_FALSE(chooser->tagView()->viewWithTag(2 + KNGroupTagSelectionViewController::kMarkTagOffset));

    chooser->confirmButtonClicked();
    ASSERT_TRUE(handed);
    ASSERT_EQ(handed->size(), 2u);
    EXPECT_EQ((*handed)[0]->text(), "吉他");
    EXPECT_EQ((*handed)[0]->tag(), 7);
    EXPECT_EQ((*handed)[1]->tag(), 10);
    EXPECT_EQ((*handed)[1]->frame().size, gfx::Size(44, 30)) << "the chosen-tag size";
    // The copies carry no tag item, so whoever receives them has to go by their tag and text.
    EXPECT_FALSE((*handed)[0]->tagItem()) << "a plain copy";

    // Cancelling never hands anything back; confirming nothing hands back an empty list.
    handed.reset();
    auto other = KNBaseViewController::make<KNGroupTagSelectionViewController>();
    other->initWithGroupTagInfo(tags(3), [&](auto chosen) { handed = std::move(chosen); });
    navigation = KNNavigationController::create(other);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    // Cancelling comes first because confirming fills the optional. The same chooser can still be
    // confirmed afterwards, so cancelling does not use up its callback.
    other->cancelButtonClicked();
    EXPECT_FALSE(handed);
    other->confirmButtonClicked();
    ASSERT_TRUE(handed);
    EXPECT_TRUE(handed->empty());
}

// Two plain choosers that report a choice and stay open: one keeps a type code, the other calls
// back with a row.
TEST_F(GroupPeripheryTest, TheTypeAndDepartmentChoosersReportTheirChoice) {
    auto types = KNBaseViewController::make<KNGroupTypeSelectionViewController>();
    auto navigation = KNNavigationController::create(types);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    // Interest, class, union, social, other keep the codes 1, 3, 4, 2, 5.
    const int32_t codes[] = {1, 3, 4, 2, 5};
    for (size_t i = 0; i < 5; ++i) {
        types->typeButtons()[i]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        EXPECT_EQ(types->groupType(), codes[i]) << i;
    }
    // The tag 9 gives 1, the same code as the first button, so an unexpected tag still yields a
    // type.
    EXPECT_EQ(KNGroupTypeSelectionViewController::groupTypeForTag(9), 1);
    EXPECT_EQ(navigation->topViewController(), types) << "a choice does not close the screen";
    writePicture(*window, "group_type_chooser");

    std::vector<int> chosen;
    auto departments = KNBaseViewController::make<KNGroupChoseDepartmentViewController>();
    std::vector<base::Value> list;
    for (const char* name : {"信息科学技术学院", "光华管理学院", "数学科学学院"}) {
        list.push_back(base::Value(base::Dictionary{{"depname", base::Value(name)}}));
    }
    // The school's name becomes the section header, and the callback gets the row number rather
    // than the name, so the caller needs the list in the same order to know which department was
    // chosen.
    departments->initWithSchoolName("北京大学", std::move(list), [&](int row) { chosen.push_back(row); });
    navigation = KNNavigationController::create(departments);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    auto& table = *departments->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 3);
    EXPECT_EQ(table.dataSource()->titleForHeaderInSection(table, 0), "北京大学");
    EXPECT_EQ(table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(2, 0))->textLabel()->text(),
              "数学科学学院");
    table.delegate()->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(2, 0));
    EXPECT_EQ(chosen, std::vector<int>{2});
    // Reporting the choice leaves the chooser on top; closing it is up to whoever opened it.
    EXPECT_EQ(navigation->topViewController(), departments);
}

// Fills one cell three times, as a reused row would be, to show what each fill creates, changes or
// leaves alone.
TEST_F(GroupPeripheryTest, TheEmptyRowShowsWhatItIsGivenAndMovesItsLabelsOnLaterFills) {
    auto cell = KNLBSGroupEmptyCell::create("empty");
    // The width is set before any fill because the title's limit is taken from it.
    cell->setFrame({0, 0, 320, 47});
    // With nothing to show, no label is made at all, so title() and extra() may be null and have
    // to be checked before use.
    cell->setEmptyCellImage(nullptr, "", "");
    EXPECT_FALSE(cell->title());
    EXPECT_FALSE(cell->extra());
    EXPECT_FALSE(cell->imageView()->image());

    const auto picture = KCResManager::sharedInstance()->imageForKey("chatcelline");
    ASSERT_TRUE(picture);
    cell->setEmptyCellImage(picture, "附近没有群组", "去创建一个吧");
    cell->layoutIfNeeded();
    // The picture ends at 15 + 35 = 50, and both labels start at 65, which leaves 15 points
    // between them.
    EXPECT_EQ(cell->imageView()->frame(), gfx::Rect(15, 5, 35, 35)) << "kept over the cell's own layout";
    ASSERT_TRUE(cell->title());
    ASSERT_TRUE(cell->extra());
    EXPECT_EQ(cell->title()->text(), "附近没有群组");
    EXPECT_EQ(cell->title()->frame().origin, gfx::Point(65, 5));
    EXPECT_EQ(cell->extra()->frame().origin, gfx::Point(65, 35));
    EXPECT_LE(cell->title()->frame().height(), 20);

    // A long title is cut at the row's width less 95; the same labels move on.
    const auto title = cell->title();
    // Eighty wide letters can't fit in 320 - 95 = 225 points. Only the label's width is limited;
    // its text stays whole.
    const std::string longTitle(80, 'W');
    cell->setEmptyCellImage(nullptr, longTitle, "");
    EXPECT_EQ(cell->title(), title);
    EXPECT_EQ(cell->title()->text(), longTitle);
    EXPECT_LE(cell->title()->frame().width(), 320 - 95);
    // An empty text makes no label on a first fill but does not clear one that exists, so a reused
    // row keeps its old extra line until it is given another.
    EXPECT_EQ(cell->extra()->text(), "去创建一个吧") << "an empty extra leaves the last one";
}

// Keeps plain pointers to the markers that reported a tap. They are only compared, so the test
// must keep the marker itself alive.
class RecordingMarkerDelegate : public KNGroupMapAnnotationViewDelegate {
public:
    void tapedMapAnnotationView(KNGroupMapAnnotationView& view) { taps.push_back(&view); }
    std::vector<KNGroupMapAnnotationView*> taps;
};

// Follows a marker from bare to titled and retitled, and then checks which touches it reports.
TEST_F(GroupPeripheryTest, TheMapMarkerFitsItsTitleAndReportsALiftedFinger) {
    const auto marker = KNGroupMapAnnotationView::create({400, 500});
    EXPECT_FALSE(marker->annotationImageView()) << "no bubble before a title";
    marker->setAnnotationTitle("五道口");
    // Measured with the 15-point system font, on which the expected width rests: the text plus 32
    // points of margins and arrow space. A text of 45 points would give a width of 77 and an x of
    // 161.5 within the 400.
    const double text = gfx::TextMeasure::sizeOfLine("五道口", gfx::Font::systemFont(15)).width;
    const double width = 10 + text + 5 + 5 + 12;
    EXPECT_DOUBLE_EQ(marker->frame().width(), width);
    EXPECT_EQ(marker->frame().height(), 68);
    EXPECT_DOUBLE_EQ(marker->frame().x(), (400 - width) / 2);
    EXPECT_EQ(marker->frame().y(), (500 - 68) / 2.0);
    // The bubble takes 48 of the marker's 68 points in height, which leaves 20 below it. The
    // marker as a whole is centred, so its y is (500 - 68) / 2 = 216.
    EXPECT_EQ(marker->annotationImageView()->frame(), gfx::Rect(0, 0, width, 48));
    EXPECT_EQ(marker->annotationTitle()->frame().origin, gfx::Point(5, 5));
    const auto& arrow = marker->annotationArrowImageView();
    ASSERT_TRUE(arrow->image());
    EXPECT_DOUBLE_EQ(arrow->frame().maxX(), width - 10);
    EXPECT_EQ(arrow->frame().y(), 8);

    // A second title reuses the bubble, label and arrow.
    const auto bubble = marker->annotationImageView();
    const auto label = marker->annotationTitle();
    marker->setAnnotationTitle("北京大学东门");
    EXPECT_EQ(marker->annotationImageView(), bubble);
    EXPECT_EQ(marker->annotationTitle(), label);
    EXPECT_EQ(marker->annotationArrowImageView(), arrow);
    // The longer title makes the marker wider, so its frame is worked out again for each title
    // even though the views are reused.
    EXPECT_GT(marker->frame().width(), width);
    EXPECT_EQ(label->text(), "北京大学东门");

    // Only a finger lifted on it tells the delegate.
    auto delegate = std::make_shared<RecordingMarkerDelegate>();
    marker->setDelegate(delegate);
    window->addSubview(marker);
    // A point 20 down lies inside the 48-point bubble, not in the strip beneath it.
    const gfx::Point middle = marker->convertPointTo({marker->bounds().midX(), 20}, nullptr);
    input().down(middle);
    EXPECT_TRUE(delegate->taps.empty());
    input().up();
    ASSERT_EQ(delegate->taps.size(), 1u);
    EXPECT_EQ(delegate->taps[0], marker.get());
    // The count stays at one after a cancelled touch, so the report comes from the lift and not
    // from the touch merely ending.
    input().down(middle);
    input().cancel();
    EXPECT_EQ(delegate->taps.size(), 1u);
}

} // namespace
