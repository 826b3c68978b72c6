// Pull-to-refresh: the tips for the time of day from the server key-values, and the header's states as the
// owner drags, refreshes, finishes or never reports back.

#include "KNClasses/Floors/Components/Table/KVRefreshTableHeaderView.h"
#include "KNClasses/Floors/Components/Table/KCDragRefreshManager.h"
#include "tests/KNClasses/Floors/Components/Table/TableFixture.h"

#include "KNClasses/Floors/Shell/KCServerKVManager.h"
#include "platform/base/Date.h"
#include "platform/base/Json.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// The order of the entries matters, since the first window that holds the time is used. The second
// entry has no tips and lies inside the third, which covers the whole day.
constexpr std::string_view kTips = R"([
  {"start_time": "22:00", "end_time": "06:00",
   "contents_cn": [{"content": "夜深了"}], "contents": [{"content": "night"}]},
  {"start_time": "12:30", "end_time": "12:40"},
  {"start_time": "08:00", "end_time": "08:00", "contents": [{"content": "全天"}]}
])";

// Tips depend on three things shared by the whole process or test: the time zone, the server
// key-values and the clock. The fixture fixes the first two, and at() sets the third.
class RefreshFixture : public testsupport::TableFixture {
protected:
    RefreshFixture() {
        // The old zone is saved before it is replaced, so that the destructor can put it back for
        // later tests.
        previousZone = base::Date::deviceTimeZone();
        base::Date::setDeviceTimeZone("Asia/Shanghai");
        setTips(kTips);
    }
    ~RefreshFixture() override {
        // The shared manager outlives the test, so its table is read from disk again in place of
        // the one set here.
        KCServerKVManager::shareManager()->readFromDisk();
        base::Date::setDeviceTimeZone(previousZone);
    }

    // Without tips the key is missing altogether, which is a different case from a key whose text
    // cannot be read. The list is stored as JSON text, not as a parsed value.
    static void setTips(std::optional<std::string_view> tips) {
        base::Dictionary table;
        if (tips) {
            table = base::Dictionary{{std::string(KCDragRefreshManager::kTipsKey), base::Value(*tips)}};
        }
        KCServerKVManager::shareManager()->setKvDictionary(table);
    }
    // The clock at that local time of 10 March 2026.
    void at(std::string_view time) {
        const auto date = base::Date::parse("2026-03-10 " + std::string(time), "yyyy-MM-dd HH:mm");
        // A failed assertion leaves only this helper: the clock stays where it was and the calling
        // test goes on.
        ASSERT_TRUE(date);
        clock().setNow(date->timeIntervalSince1970());
    }

    std::string previousZone;
};

class KCDragRefreshManagerTest : public RefreshFixture {};

TEST_F(KCDragRefreshManagerTest, TheFirstWindowHoldingNowGivesTheTip) {
    struct Case {
        const char* time;
        std::optional<std::string> tip;
    };
    // At 12:00 the first two windows do not match and the third does. At 12:35 the second and
    // third both match, and the second comes first, so the result is no tip instead of the third
    // entry's text.
    const Case cases[] = {
        {"23:30", "夜深了"},     // across midnight, the localised list first
        {"05:00", "夜深了"},     //
        {"12:00", "全天"},       // a window from 08:00 to 08:00 holds every time of day
        {"12:35", std::nullopt}, // an entry without tips ends the search
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        at(c.time);
        EXPECT_EQ(KCDragRefreshManager::sharedInstance().getSuitableTip(), c.tip);
    }
}

TEST_F(KCDragRefreshManagerTest, NoMatchingWindowGivesAnEmptyTipAndABadStartCountsFrom1970) {
    // The start "xx" cannot be read and falls back to 1970, so this window is open at any time up
    // to 10:00 and holds 09:00.
    setTips(R"([{"start_time": "xx", "end_time": "10:00", "contents": [{"content": "早"}]},
                {"start_time": "11:00", "end_time": "12:00", "contents": [{"content": "午"}]}])");
    at("09:00");
    EXPECT_EQ(KCDragRefreshManager::sharedInstance().getSuitableTip(), "早");
    at("13:00");
    // 13:00 is after both windows. No match gives an empty string, while a matching entry without
    // tips gives no value; callers can tell the two apart.
    EXPECT_EQ(KCDragRefreshManager::sharedInstance().getSuitableTip(), "");
}

TEST_F(KCDragRefreshManagerTest, AMissingListIsTriedAgainButAFilledOneIsKept) {
    auto& manager = KCDragRefreshManager::sharedInstance();
    // A missing key and unreadable text both leave the manager's list empty, and an empty list is
    // read again at the next call. That is why the proper list set afterwards is picked up.
    setTips(std::nullopt);
    EXPECT_EQ(manager.getSuitableTip(), "");
    setTips("not json");
    EXPECT_EQ(manager.getSuitableTip(), "");
    EXPECT_TRUE(manager.contentsArray().empty());

    setTips(kTips);
    at("23:00");
    EXPECT_EQ(manager.getSuitableTip(), "夜深了");
    // This window holds 23:00 too, so "新" would appear if the list were read again. The old tip
    // and the three old entries show that a filled list stays.
    setTips(R"([{"start_time": "00:00", "end_time": "23:59", "contents": [{"content": "新"}]}])");
    EXPECT_EQ(manager.getSuitableTip(), "夜深了");
    EXPECT_EQ(manager.contentsArray().size(), 3u);
}

TEST_F(KCDragRefreshManagerTest, ATipIsChosenAmongTheEntrysTips) {
    KCDragRefreshItem item(base::Json::read(R"({"contents": [{"content": "a"}, {"content": "b"}, {"content": "c"}]})")
                               .value_or(base::Value()));
    // The choice varies from call to call, so the test can only check that each result is one of
    // the three. Repeating it gives a wrong index more chances to show.
    for (int i = 0; i < 20; ++i) {
        const auto tip = item.randomTip();
        ASSERT_TRUE(tip);
        EXPECT_TRUE(*tip == "a" || *tip == "b" || *tip == "c") << *tip;
    }
    // An empty list has nothing to choose from and gives no value, not an empty text.
    EXPECT_FALSE(KCDragRefreshItem(base::Json::read(R"({"contents_cn": []})").value_or(base::Value())).randomTip());
}

// The owner of a header over a scroll view: forwards the scroll events and answers the header.
class Owner : public KVRefreshTableHeaderDelegate, public ui::ScrollViewDelegate {
public:
    // This is called while the release of the drag is still being handled, so a state set here is
    // already in place when endDrag returns.
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) override {
        ++triggers;
        if (showsSpinner) {
            header.setState(KVRefreshTableHeaderView::kStateRefreshing);
        }
    }
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) override { return loading; }
    // The header closes the scroll view returned here. Once `closes` has expired this is null, and
    // the header must still finish.
    std::shared_ptr<ui::ScrollView> kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView&) override {
        ++cancels;
        return closes.lock();
    }
    std::optional<base::Date> kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView&) override {
        return base::Date(1000);
    }
    // The header learns of scrolling only through these two calls. They use `header` unchecked, so
    // it must be set for as long as the owner is the scroll view's delegate.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override { header->kvRefreshScrollViewDidScroll(scrollView); }
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) override {
        header->kvRefreshScrollViewDidEndDragging(scrollView);
    }

    // This is a strong reference, so a test that wants the header destroyed must clear it here as
    // well as in the fixture.
    std::shared_ptr<KVRefreshTableHeaderView> header;
    std::weak_ptr<ui::ScrollView> closes;
    bool showsSpinner = true;
    bool loading = false;
    int triggers = 0;
    int cancels = 0;
};

class KVRefreshTableHeaderViewTest : public RefreshFixture {
protected:
    KVRefreshTableHeaderViewTest() {
        // The clock is set before the header is made because a new header already shows a tip.
        // 23:00 falls in the first window.
        at("23:00");
        scroll = ui::ScrollView::create({0, 0, 320, 400});
        scroll->setContentSize({320, 1000});
        scroll->setDelegate(owner);
        // The header is as tall as the scroll view and ends at 0, directly above the content, so
        // pulling down uncovers it from its lower edge.
        header = KVRefreshTableHeaderView::create({0, -400, 320, 400});
        header->setDelegate(owner);
        owner->header = header;
        owner->closes = scroll;
        scroll->addSubview(header);
        window->addSubview(scroll);
    }

    // A drag held by the finger at each offset in turn, then released there.
    void dragThrough(std::initializer_list<double> offsets, bool release = true) {
        // Tracking and dragging are started first so that the offsets count as finger movement.
        // Each one reaches the header through the owner. Without a release the drag stays open and
        // the test can move it further.
        scroll->beginTracking();
        scroll->beginDrag();
        for (double y : offsets) {
            scroll->setContentOffset({0, y});
        }
        if (release) {
            scroll->endDrag({0, 0});
        }
    }
    int32_t state() const { return header->state(); }

    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<KVRefreshTableHeaderView> header;
};

TEST_F(KVRefreshTableHeaderViewTest, LayoutAndTheFirstState) {
    auto padded = KVRefreshTableHeaderView::create({0, -300, 320, 300}, 10);
    // The arrow and the spinner have the same left edge, as they take turns: the arrow is hidden
    // while the spinner runs.
    EXPECT_EQ(padded->arrowImage()->frame().x(), 31);
    EXPECT_EQ(padded->activityView()->frame().x(), 31);
    EXPECT_EQ(padded->statusLabel()->frame(), gfx::Rect(0, 257.5, 320, 20));
    EXPECT_EQ(padded->tipLabel()->frame(), gfx::Rect(15, 190, 290, 55));
    // The picture starts 40 above the header and is 340 tall, so it ends exactly at the header's
    // lower edge, -40 + 340 = 300.
    EXPECT_EQ(padded->bgImageView()->frame(), gfx::Rect(0, -40, 320, 340));
    EXPECT_EQ(padded->state(), KVRefreshTableHeaderView::kStatePull);
    EXPECT_EQ(padded->statusLabel()->text(), "下拉可以刷新...");
    EXPECT_EQ(padded->tipLabel()->text(), "夜深了");
    EXPECT_TRUE(padded->arrowImage()->transform() == gfx::AffineTransform::makeRotation(std::numbers::pi));
}

TEST_F(KVRefreshTableHeaderViewTest, APullPastTheTriggerRefreshesAndHoldsTheContentOpen) {
    dragThrough({-30, -66}, false);
    EXPECT_EQ(state(), KVRefreshTableHeaderView::kStateRelease);
    EXPECT_EQ(header->statusLabel()->text(), "松开即可刷新...");
    scroll->setContentOffset({0, -65}); // exactly the trigger: the drag state stays
    EXPECT_EQ(state(), KVRefreshTableHeaderView::kStateRelease);
    scroll->setContentOffset({0, -40});
    EXPECT_EQ(state(), KVRefreshTableHeaderView::kStatePull);
    scroll->setContentOffset({0, -65});
    // At exactly -65 the state depends on where the drag came from: coming from -66 it stayed at
    // release, coming from -40 it stays at pull. Only going past the trigger, or back inside it,
    // changes the state.
    EXPECT_EQ(state(), KVRefreshTableHeaderView::kStatePull);
    scroll->endDrag({0, 0}); // a release at exactly -65 refreshes

    EXPECT_EQ(owner->triggers, 1);
    EXPECT_EQ(state(), KVRefreshTableHeaderView::kStateRefreshing);
    EXPECT_EQ(header->statusLabel()->text(), "正在刷新...");
    EXPECT_TRUE(header->activityView()->isAnimating());
    EXPECT_TRUE(header->arrowImage()->isHidden());
    EXPECT_TRUE(header->isGiveUpTimerRunning());
    EXPECT_EQ(scroll->contentInset().top, 65);

    // While refreshing the inset follows the content back up, between 0 and 65.
    for (auto [y, inset] : {std::pair{-30.0, 30.0}, {-100.0, 65.0}, {10.0, 0.0}}) {
        // The inset is the negated offset held between 0 and 65: -30 gives 30, -100 gives 100 cut
        // to 65, and 10 gives -10 raised to 0.
        scroll->setContentOffset({0, y});
        EXPECT_EQ(scroll->contentInset().top, inset) << y;
    }

    // The content scrolls back over the header without showing the scroll indicator, during the close or after.
    scroll->setContentOffset({0, -65});
    // The wait lets the indicator shown by the drag disappear. Without that the checks during the
    // close could not tell an old indicator from a new one.
    advanceBy(1);
    ASSERT_FALSE(scroll->isShowingVerticalScrollIndicator());
    header->kvRefreshScrollViewDataSourceDidFinishedLoading(scroll.get());
    EXPECT_EQ(state(), KVRefreshTableHeaderView::kStateFinished);
    EXPECT_FALSE(header->isGiveUpTimerRunning());
    // The inset is cleared at once, while the offset travels back over the closing time. Halfway
    // through it therefore lies strictly between -65 and 0.
    EXPECT_EQ(scroll->contentInset(), gfx::EdgeInsets());
    advanceBy(KVRefreshTableHeaderView::kCloseSeconds / 2);
    EXPECT_LT(scroll->contentOffset().y, 0);
    EXPECT_GT(scroll->contentOffset().y, -65);
    EXPECT_FALSE(scroll->isShowingVerticalScrollIndicator());
    advanceBy(KVRefreshTableHeaderView::kCloseSeconds);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    EXPECT_FALSE(scroll->isShowingVerticalScrollIndicator());
    advanceBy(1);

    // The next pull starts over, with its indicator; past the trigger from the finished state goes straight to
    // release.
    dragThrough({-70}, false);
    EXPECT_EQ(state(), KVRefreshTableHeaderView::kStateRelease);
    EXPECT_TRUE(scroll->isShowingVerticalScrollIndicator());
}

TEST_F(KVRefreshTableHeaderViewTest, AClosingScrollLeavesTheOwnersIndicatorChoiceAsItWas) {
    // Turned off by the owner: the close does not turn it on.
    scroll->setShowsVerticalScrollIndicator(false);
    dragThrough({-80});
    header->kvRefreshScrollViewDataSourceDidFinishedLoading(scroll.get());
    advanceBy(1);
    // A new drag is the moment when the header gives back an indicator it hid. It was off before
    // the close, so it must still be off now.
    dragThrough({-10});
    EXPECT_FALSE(scroll->showsVerticalScrollIndicator());

    // Hidden for a close when the header goes: the scroll view has it again.
    scroll->setShowsVerticalScrollIndicator(true);
    advanceBy(1);
    dragThrough({-80});
    header->kvRefreshScrollViewDataSourceDidFinishedLoading(scroll.get());
    ASSERT_FALSE(scroll->showsVerticalScrollIndicator());
    // The scroll view's delegate goes first, so that no late scroll event reaches an owner whose
    // header is already null.
    scroll->setDelegate({});
    header->removeFromSuperview();
    owner->header.reset();
    // With the superview's and the owner's references gone this drops the last one. No time passes
    // in between, so the header's destruction, not the end of the close, must bring the indicator
    // back.
    header.reset();
    EXPECT_TRUE(scroll->showsVerticalScrollIndicator());
}

TEST_F(KVRefreshTableHeaderViewTest, WhileTheOwnerLoadsDragsChangeNothing) {
    owner->loading = true;
    // -100 is well past the trigger, yet the state, the trigger count and the inset all stay put,
    // because the header asks the owner whether it is loading.
    dragThrough({-30, -100});
    EXPECT_EQ(state(), KVRefreshTableHeaderView::kStatePull);
    EXPECT_EQ(owner->triggers, 0);
    EXPECT_EQ(scroll->contentInset().top, 0);
}

TEST_F(KVRefreshTableHeaderViewTest, TheHeaderGivesUpAfterThirtySeconds) {
    dragThrough({-80});
    ASSERT_EQ(state(), KVRefreshTableHeaderView::kStateRefreshing);
    // The clock stops one second short of the limit to show that the header does not give up
    // early; the next second reaches it exactly.
    advanceBy(KVRefreshTableHeaderView::kGiveUpSeconds - 1);
    EXPECT_EQ(owner->cancels, 0);
    advanceBy(1);
    EXPECT_EQ(owner->cancels, 1);
    EXPECT_EQ(state(), KVRefreshTableHeaderView::kStateFinished);
    EXPECT_EQ(scroll->contentInset(), gfx::EdgeInsets());

    // An owner with nothing to close: the header is finished all the same.
    owner->closes.reset();
    // Setting the state directly starts the timer too, without any drag or trigger.
    header->setState(KVRefreshTableHeaderView::kStateRefreshing);
    advanceBy(KVRefreshTableHeaderView::kGiveUpSeconds);
    EXPECT_EQ(owner->cancels, 2);
    EXPECT_EQ(state(), KVRefreshTableHeaderView::kStateFinished);
}

TEST_F(KVRefreshTableHeaderViewTest, WithoutADelegateTheHeaderRefreshesOnItsOwnAndNeverGivesUp) {
    // Only the header's own delegate is removed. The owner still forwards the scroll events, so
    // the drag below works as usual.
    header->setDelegate({});
    dragThrough({-80});
    // With nobody to ask, the header enters the refreshing state itself. The timer stays off, as
    // there is no owner to tell when it runs out.
    EXPECT_EQ(state(), KVRefreshTableHeaderView::kStateRefreshing);
    EXPECT_FALSE(header->isGiveUpTimerRunning());
    header->refreshLastUpdatedDate();
    EXPECT_EQ(header->lastUpdatedLabel()->text(), "");
}

TEST_F(KVRefreshTableHeaderViewTest, AnOwnerThatShowsNoSpinnerKeepsTheReleaseStateOpen) {
    owner->showsSpinner = false;
    dragThrough({-80});
    EXPECT_EQ(owner->triggers, 1);
    // With a delegate the header leaves the change to refreshing to the owner. The content is held
    // open by 65 either way, so the inset does not depend on the state the owner picks.
    EXPECT_EQ(state(), KVRefreshTableHeaderView::kStateRelease);
    EXPECT_EQ(scroll->contentInset().top, 65);
    header->refreshLastUpdatedDate();
    // The owner does supply a date here, but the label stays empty all the same.
    EXPECT_EQ(header->lastUpdatedLabel()->text(), "");
}

} // namespace
