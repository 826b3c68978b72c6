/*
 * Checks a feature introduction item in two respects: the count of showings it keeps in the user
 * defaults, and the alert it puts up. The count is stored under a key, so the tests read it back
 * through the item, through a second defaults object on the same file and through another item.
 * The alert test drives the screen by a real tap and reads the result from a delegate.
 */
#include "KNClasses/Floors/Components/Alert/FeatureAlertItem.h"

#include "tests/KNClasses/Floors/Components/Alert/AlertFixture.h"
#include "tests/support/TempDir.h"

#include "platform/base/FileLocations.h"
#include "platform/base/UserDefaults.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FeatureAlertItemTest : public testsupport::AlertTest {
protected:
    // The standard defaults keep the folder of their first use: this program's only user is this suite.
    static void SetUpTestSuite() { folder = std::make_unique<testsupport::TempDir>(); }
    static void TearDownTestSuite() { folder.reset(); }
    FeatureAlertItemTest() {
        // The folder must be set before the standard defaults are first touched, because they keep
        // the one they find then. As they are shared by the tests, removing the key gives each
        // test a count of 0.
        base::FileLocations::setShared(base::FileLocations(folder->path()));
        base::UserDefaults::standardUserDefaults().removeObjectForKey(kKey);
    }
    static constexpr const char* kKey = "featureIntroTestKey";
    static inline std::unique_ptr<testsupport::TempDir> folder;
};

TEST_F(FeatureAlertItemTest, CounterStartsAtZeroAndOutlivesTheProcess) {
    auto item = FeatureAlertItem::featureIntroItemWithAlert("新功能", "说明", "去看看", "知道了", kKey);
    EXPECT_EQ(item->showedNum(), 0);
    item->addShowedNum();
    item->addShowedNum();
    EXPECT_EQ(item->showedNum(), 2);
    // What a restarted process reads from the file.
    const auto file = base::UserDefaults::standardUserDefaults().file();
    EXPECT_EQ(base::UserDefaults(file).integerForKey(kKey), 2);

    item->resetShowedNum(0);
    EXPECT_EQ(base::UserDefaults(file).integerForKey(kKey), 0);
    // A new item with empty texts finds the same count, which belongs to the key alone.
    EXPECT_EQ(FeatureAlertItem("", "", "", "", kKey).showedNum(), 0);
}

struct ClickLog : ui::AlertViewDelegate {
    void alertViewClickedButtonAtIndex(ui::AlertView&, int index) override { clicked.push_back(index); }
    std::vector<int> clicked;
};

TEST_F(FeatureAlertItemTest, ShowsThePlatformAlertWithCancelFirst) {
    auto log = std::make_shared<ClickLog>();
    auto item = FeatureAlertItem::featureIntroItemWithAlert("新功能", "说明", "去看看", "知道了", kKey);
    item->setDelegate(log);
    auto alert = item->newFeatureAlertShow();
    advanceBy(1);
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(alert->title(), "新功能");
    EXPECT_EQ(alert->message(), "说明");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "去看看");
    // The fourth text became button 0, the cancel button, so the third is tapped at index 1.
    tap(*alert->buttonAtIndex(1));
    EXPECT_EQ(log->clicked, std::vector<int>{1});
}

} // namespace
