// The selection strip: one tile per distinct person in picking order, the member limit only when the delegate
// can show its alert, the OK title and state, the slot geometry and the scroll to the newest tile.

#include "KNClasses/Floors/Heads/KNChatMucSelectedFriendsView.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "platform/base/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

// Exercises the selection strip on its own, with a recording delegate in place of a picker. The
// strip reports tile taps and OK to the delegate and asks it whether it can show an alert, which
// decides if the member limit applies. Items are matched by user id and not by object, so person()
// can build a new object for every call. Adding and removing are animated, so checks on frames and
// leftover tiles come after the clock has moved.
class StripDelegate : public KNChatMucSelectedFriendsViewDelegate {
public:
    explicit StripDelegate(bool alerts) : alerts_(alerts) {}
    void selectedFriendViewTouch(KNChatMucSelectedFriendsView&, const KNChatMucSelectedFriendItemPtr& item) override {
        touched.push_back(item);
    }
    void selectedFriendViewControllerDidFinishSelectingFriends(
        KNChatMucSelectedFriendsView&, const std::vector<KNChatMucSelectedFriendItemPtr>& items) override {
        // Only the number of friends is kept, one entry for each time OK reports.
        finished.push_back(items.size());
    }
    bool implementsShowAlert() const override { return alerts_; }
    void showAlert() override { ++alerts; }

    std::vector<KNChatMucSelectedFriendItemPtr> touched;
    std::vector<size_t> finished;
    int alerts = 0;

private:
    bool alerts_;
};

// Each call returns a new object, so two calls with the same id give different pointers for one
// person. A missing id is allowed and is named 友0.
KNChatMucSelectedFriendItemPtr person(std::optional<int64_t> id) {
    auto item = std::make_shared<KNChatMucSelectedFriendItem>();
    item->userId = id;
    item->userName = "友" + std::to_string(id.value_or(0));
    return item;
}

class SelectionStripTest : public testsupport::ScreensTest {
protected:
    SelectionStripTest() {
        strip = KNChatMucSelectedFriendsView::create(gfx::Rect(0, 435, 320, 45));
        window->addSubview(strip);
    }
    std::vector<int64_t> ids() const {
        std::vector<int64_t> out;
        for (const auto& item : strip->getSelectItem()) {
            // An item without an id would show up as -1, so it could not slip into the list
            // unnoticed.
            out.push_back(item->userId.value_or(-1));
        }
        return out;
    }
    std::shared_ptr<KNChatMucSelectedFriendsView> strip;
};

TEST_F(SelectionStripTest, KeepsOnePersonPerIdInPickingOrder) {
    strip->addItem(person(3), true);
    strip->addItem(person(1), true);
    const auto sameObject = strip->getSelectItem().front();
    strip->addItem(sameObject, true);
    strip->addItem(person(3), true);
    // Of five additions only two count: the same object, another object with id 3, and a person
    // without an id are all ignored.
    strip->addItem(person(std::nullopt), true);
    EXPECT_EQ(ids(), (std::vector<int64_t>{3, 1}));
    EXPECT_EQ(strip->selectedViews().size(), 2u);
    EXPECT_EQ(strip->okButton()->titleForState(ui::ControlStateNormal), "确定(2)");
    EXPECT_TRUE(strip->okButton()->isEnabled());

    // Nobody has id 42, so this changes nothing. The next call passes a new object and still
    // removes the first pick, since the id decides.
    strip->removeItem(person(42), true);
    strip->removeItem(person(3), false);
    EXPECT_EQ(ids(), (std::vector<int64_t>{1}));
    strip->removeItem(person(1), true);
    advanceBy(0.3);
    EXPECT_EQ(strip->okButton()->titleForState(ui::ControlStateNormal), "确定");
    EXPECT_FALSE(strip->okButton()->isEnabled());
    // Both removed tiles are gone once their animations ended.
    EXPECT_EQ(strip->scrollView()->subviews().size(), 1u);
    // With no picks left the add tile moves back to the first slot.
    EXPECT_EQ(strip->addItemButton()->frame().origin, gfx::Point(5, 4));
}

TEST_F(SelectionStripTest, TheLimitCountsExistingMembersOnlyWhenTheDelegateCanSayIt) {
    struct Case {
        bool alerts;
        size_t picked;
        int alertsShown;
    };
    // With 98 members the first two picks reach 100 and the third is refused with one alert. A
    // delegate without an alert gets all three, 101 in total, and no refusal.
    for (const Case c : {Case{true, 2, 1}, Case{false, 3, 0}}) {
        SCOPED_TRACE(c.alerts);
        // Both cases use the same strip, so the picks of the first must go before the second
        // counts its own.
        strip->removeAllItems();
        auto delegate = std::make_shared<StripDelegate>(c.alerts);
        strip->setDelegate(delegate);
        strip->setNumberOfMembers(98);
        for (int64_t id = 1; id <= 3; ++id) {
            strip->addItem(person(id), true);
        }
        EXPECT_EQ(strip->getSelectItem().size(), c.picked);
        EXPECT_EQ(delegate->alerts, c.alertsShown);
        // The title counts the picks, never the members already in the group.
        EXPECT_EQ(strip->okButton()->titleForState(ui::ControlStateNormal), "确定(" + std::to_string(c.picked) + ")");
    }
}

TEST_F(SelectionStripTest, EightTilesScrollSoTheNewestAndTheAddTileShow) {
    for (int64_t id = 1; id <= 8; ++id) {
        strip->addItem(person(id), true);
    }
    advanceBy(0.5);
    // A tile is 38 wide with a gap of 5, so slot n starts at 5 + 43n. The eighth tile is at 5 + 43
    // × 7 = 306, the add tile at 349, and the content ends at 349 + 38 + 5 = 392.
    EXPECT_EQ(strip->scrollView()->contentSize().width, 392);
    EXPECT_EQ(strip->selectedViews()[7]->frame(), gfx::Rect(306, 4, 38, 38));
    EXPECT_EQ(strip->addItemButton()->frame().x(), 349);
    // Content width less visible width is the furthest scroll position, which brings the right end
    // into view.
    EXPECT_EQ(strip->scrollView()->contentOffset().x, 392 - strip->scrollView()->bounds().width());
    writePicture(*strip, "selection_strip");
}

TEST_F(SelectionStripTest, TilesAndOkReportToTheDelegate) {
    auto delegate = std::make_shared<StripDelegate>(true);
    strip->setDelegate(delegate);
    // Declared before the token, so the vector the observer writes to is destroyed after it.
    std::vector<int64_t> posted;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        KNChatMucSelectedFriendsView::kSelectItemNotification, [&](const base::Notification& notification) {
            posted.push_back(notification.objectAs<KNChatMucSelectedFriendItem>()->userId.value_or(0));
        });
    // OK with nobody picked sends nothing.
    strip->okButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(delegate->finished.empty());
    strip->addItem(person(7), true);
    strip->addItem(person(9), true);
    advanceBy(0.5);
    strip->selectedViews()[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(delegate->touched.size(), 1u);
    EXPECT_EQ(delegate->touched[0]->userId, 9);
    // One tap goes out twice, as a delegate call and as a notification carrying the same person.
    EXPECT_EQ(posted, std::vector<int64_t>{9});
    // The strip leaves the removal to its delegate.
    EXPECT_EQ(strip->getSelectItem().size(), 2u);
    strip->okButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Both friends are still counted, because the tile tap above removed nobody.
    EXPECT_EQ(delegate->finished, std::vector<size_t>{2});
}

} // namespace
