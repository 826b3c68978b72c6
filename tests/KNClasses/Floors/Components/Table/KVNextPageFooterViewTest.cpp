// Page turning by pulling past either end of a paged list: the footer below the content, the header above it,
// the end texts where there is no page, the wait before the owner is told, and the view's place afterwards.

#include "KNClasses/Floors/Components/Table/KVNextPageFooterView.h"
#include "KNClasses/Floors/Components/Table/KVMiniNextPageFooterView.h"
#include "tests/KNClasses/Floors/Components/Table/TableFixture.h"

#include <gtest/gtest.h>

namespace {

class PageOwner : public KVNextPageFooterDelegate {
public:
    void kvRefreshNextPageFooterDidTriggerRefresh(KVNextPageFooterView&) override { ++turns; }
    int turns = 0;
};

class KVNextPageFooterViewTest : public testsupport::TableFixture {
protected:
    // A scroll view of 400 points over `contentHeight` of content, with the view below it (or above).
    void build(double contentHeight, bool header) {
        scroll = ui::ScrollView::create({0, 0, 320, 400});
        scroll->setContentSize({320, contentHeight});
        view = KVNextPageFooterView::create({0, header ? -200 : std::max(contentHeight, 400.0), 320, 200});
        view->setHeaderMode(header);
        view->setDelegate(owner);
        scroll->addSubview(view);
        window->addSubview(scroll);
    }
    // A drag held at each offset in turn (the owner forwards every scroll), then released at the last.
    void drag(std::initializer_list<double> offsets, bool lastPage = false, bool release = true) {
        scroll->beginTracking();
        scroll->beginDrag();
        for (double y : offsets) {
            scroll->setContentOffset({0, y});
            view->kvRefreshScrollViewDidScroll(*scroll, lastPage);
        }
        if (release) {
            view->kvRefreshScrollViewDidEndDragging(*scroll, lastPage);
            scroll->endDrag({0, 0});
        }
    }

    std::shared_ptr<PageOwner> owner = std::make_shared<PageOwner>();
    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<KVNextPageFooterView> view;
};

TEST_F(KVNextPageFooterViewTest, AFooterPulledSixtyPastTheEndLoadsTheNextPageAfterTheInsetOpens) {
    build(1000, false);
    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateNormal);
    EXPECT_EQ(view->statusLabel()->text(), "上拉可以翻页...");

    drag({300, 659}, false, false);
    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateNormal);
    drag({660}, false, false); // exactly 60 past the end
    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateRelease);
    EXPECT_EQ(view->statusLabel()->text(), "松开即可翻页...");
    view->kvRefreshScrollViewDidEndDragging(*scroll, false);
    scroll->endDrag({0, 0});

    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateLoading);
    EXPECT_EQ(view->statusLabel()->text(), "加载中...");
    EXPECT_TRUE(view->activityView()->isAnimating());
    EXPECT_TRUE(view->arrowImage()->isHidden());
    EXPECT_EQ(scroll->contentInset(), gfx::EdgeInsets(0, 0, 60, 0));
    advanceBy(0.19);
    EXPECT_EQ(owner->turns, 0);
    advanceBy(0.02);
    EXPECT_EQ(owner->turns, 1);

    // Loading: drags change nothing until the owner reports the page.
    drag({200, 700});
    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateLoading);
    EXPECT_EQ(owner->turns, 1);

    scroll->setContentSize({320, 1500});
    view->kvRefreshScrollViewDataSourceDidFinishedLoading(*scroll);
    EXPECT_EQ(view->frame(), gfx::Rect(0, 1500, 320, 200));
    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateNormal);
    EXPECT_EQ(scroll->contentInset(), gfx::EdgeInsets());
}

TEST_F(KVNextPageFooterViewTest, ShortContentIsPulledFromTheTopAndTheFooterParksAtTheScrollViewsHeight) {
    build(200, false);
    drag({59}, false, false);
    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateNormal);
    drag({60});
    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateLoading);
    view->kvRefreshScrollViewDataSourceDidFinishedLoading(*scroll);
    EXPECT_EQ(view->frame().y(), 400);
}

TEST_F(KVNextPageFooterViewTest, OnTheLastPageTheFooterShowsTheEndAndNeverLoads) {
    build(1000, false);
    drag({650, 700}, true);
    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateEnd);
    EXPECT_EQ(view->statusLabel()->text(), "已到末尾...");
    advanceBy(1);
    EXPECT_EQ(owner->turns, 0);
    EXPECT_EQ(scroll->contentInset(), gfx::EdgeInsets());

    // A pull the other way leaves the end state; a pull past the end loads once a page exists again.
    drag({-10}, true, false);
    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateNormal);
    drag({700}, false);
    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateLoading);
}

TEST_F(KVNextPageFooterViewTest, AHeaderTurnsBackByPullingDownPastItsStart) {
    build(1000, true);
    EXPECT_EQ(view->statusLabel()->text(), "下拉可以翻页...");
    EXPECT_EQ(view->statusLabel()->frame().maxY(), 192);
    EXPECT_EQ(view->activityView()->frame().maxY(), 181);

    drag({-59}, false, false);
    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateNormal);
    drag({-60});
    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateLoading);
    EXPECT_EQ(scroll->contentInset(), gfx::EdgeInsets(60, 0, 0, 0));
    advanceBy(KVNextPageFooterView::kOpenSeconds);
    EXPECT_EQ(owner->turns, 1);
    view->kvRefreshScrollViewDataSourceDidFinishedLoading(*scroll);
    EXPECT_EQ(view->frame(), gfx::Rect(0, -200, 320, 200));

    // On the first page any pull down shows the end.
    drag({-5}, true);
    EXPECT_EQ(view->state(), KVNextPageFooterView::kStateEnd);
    EXPECT_EQ(view->statusLabel()->text(), "已到首页...");
}

TEST_F(KVNextPageFooterViewTest, StateGuards) {
    build(1000, false);
    struct Step {
        int32_t request;
        int32_t after;
    };
    // From normal: loading is refused; release, then a second release is refused; loading from release;
    // release refused while loading; end always; loading from the end.
    const Step steps[] = {{2, 1}, {0, 0}, {0, 0}, {2, 2}, {0, 2}, {3, 3}, {2, 2}, {1, 1}, {1, 1}, {7, 7}};
    for (const auto& step : steps) {
        view->setState(step.request);
        EXPECT_EQ(view->state(), step.after) << "request " << step.request;
    }
}

TEST_F(KVNextPageFooterViewTest, TheMiniVariantHasNoArrow) {
    auto mini = KVMiniNextPageFooterView::create({0, 0, 320, 200});
    EXPECT_FALSE(mini->arrowImage()->superlayer());
    EXPECT_EQ(mini->activityView()->style(), ui::ActivityIndicator::Style::White);
    EXPECT_EQ(mini->activityView()->frame(), gfx::Rect(160, 20, 20, 20));
}

} // namespace
