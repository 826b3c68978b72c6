// The menu header: the cover that stretches on pull-down and stays centred, the pull that stops where the
// whole cover shows, the header tap, the user strip's fitted labels, and the touch-reporting header view.

#include "KNClasses/Floors/Main/KNCoverTableView.h"
#include "KNClasses/Floors/Main/KNCatalogHeaderView.h"
#include "KNClasses/Floors/Main/KNMainCatalogHeadDetailView.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "platform/gfx/TextMeasure.h"

#include <gtest/gtest.h>

namespace {

// Moves the cover table and taps the header to check the geometry and the events that reach the
// delegates. The table takes a requested offset, corrects it and places the cover from the
// corrected value, so a test sets an offset and reads back what was taken. The small delegate
// types count or log calls, and the tests hold them for as long as the views may call them.
struct TapCounter : KNMainCatalogHeadViewDelegate {
    void headViewDidTapAction() override { ++taps; }
    int taps = 0;
};

struct TouchLog : KNCatalogHeaderViewDelegate {
    void touchBeginWithHeaderView(KNCatalogHeaderView&) override { log.push_back("begin"); }
    void touchEndWithHeaderView(KNCatalogHeaderView&, bool inside) override {
        log.push_back(inside ? "end:in" : "end:out");
    }
    void touchCancelWithHeaderView(KNCatalogHeaderView&) override { log.push_back("cancel"); }
    std::vector<std::string> log;
};

// The fixed part is 130 high and the cover 246, so 116 of the cover is hidden at rest. The
// expected numbers below follow from that difference.
class KNCoverTableViewTest : public testsupport::ScreensTest {
protected:
    std::shared_ptr<KNCoverTableView> table = KNCoverTableView::create({0, 0, 320, 500});
    ui::ViewPtr fixed = ui::View::create({0, 0, 320, 130});
    ui::ViewPtr cover = ui::View::create({0, 0, 320, 246});

    double setOffset(double y) {
        table->setContentOffset({0, y});
        return table->contentOffset().y;
    }
};

TEST_F(KNCoverTableViewTest, TheCoverStretchesCentredUntilItShowsWhole) {
    window->addSubview(table);
    table->setFixedHeaderView(fixed, cover);
    EXPECT_EQ(table->tableHeaderView(), table->headerView());
    // The mask starts at 130 - 246 = -116, and the cover sits half of that, 58, down inside it.
    EXPECT_EQ(table->stretchableMaskView()->frame(), gfx::Rect(0, -116, 320, 246));
    EXPECT_EQ(cover->frame().y(), 58);
    EXPECT_EQ(fixed->superview(), table->headerView());

    struct Case {
        double asked;
        double taken;
        double coverY;
    };
    // The cover's y is half of what is still hidden: at -40 it is (116 - 40) / 2 = 38, and at -116
    // it is 0. Pulls of up to one point snap back to 0, while -1.5 stands and gives 57.25. A pull
    // of -200 stops at -116, where no more of the cover is left to show.
    for (const Case& c : {Case{-0.5, 0, 58}, Case{-1.0, 0, 58}, Case{-1.5, -1.5, 57.25}, Case{-40, -40, 38},
                          Case{-116, -116, 0}, Case{-200, -116, 0}, Case{30, 30, 0}}) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(setOffset(c.asked), c.taken);
        if (c.taken <= 0) {
            EXPECT_DOUBLE_EQ(cover->frame().y(), c.coverY);
        }
    }
}

TEST_F(KNCoverTableViewTest, WithoutAHeaderOnlyTheSnapApplies) {
    EXPECT_EQ(table->tableHeaderView(), nullptr);
    EXPECT_EQ(setOffset(-0.7), 0);
    // No cover means no lower limit, so even -300 is taken as asked.
    EXPECT_EQ(setOffset(-300), -300);
    // A cover lower than the fixed part leaves nothing to pull open.
    table->setFixedHeaderView(fixed, ui::View::create({0, 0, 320, 100}));
    EXPECT_EQ(setOffset(-50), 0);
}

TEST_F(KNCoverTableViewTest, AHeaderTapReachesTheHeadDelegateWhenThereIsOne) {
    table->setFixedHeaderView(fixed, cover);
    window->addSubview(table);
    input().tap({100, 60});
    // The first tap is fully handled while there is no delegate, so it can't be counted later, and
    // the total must be 1.
    runUntilIdle();
    auto counter = std::make_shared<TapCounter>();
    table->setHeadDelegate(counter);
    input().tap({100, 60});
    runUntilIdle();
    EXPECT_EQ(counter->taps, 1);
}

TEST_F(KNCoverTableViewTest, TheUserStripCutsLongNamesAtTheScreenEdge) {
    KNMainCatalogHeadDetailView strip({0, 45, 320, 85});
    const auto& name = strip.userNameLabel();
    EXPECT_DOUBLE_EQ(name->frame().midY(), strip.userpicBg()->frame().midY());
    const gfx::Rect badge = strip.vipImageView()->frame();
    EXPECT_EQ(badge.x(), name->frame().maxX() + 6);

    strip.setUserName("王小明");
    EXPECT_DOUBLE_EQ(name->frame().width(), gfx::TextMeasure::sizeOfLine("王小明", name->font()).width);
    strip.setUserName(std::string(60, 'W'));
    // The name may reach from x 96 to 10 points before the right edge of 320, so 60 wide letters
    // are cut to 214. The badge keeps its first place whatever the name's width.
    EXPECT_DOUBLE_EQ(name->frame().width(), 320 - 96 - 10);
    EXPECT_EQ(strip.vipImageView()->frame(), badge);

    strip.setSchoolName("北京大学");
    EXPECT_EQ(strip.schoolNameLabel()->text(), "北京大学");
    EXPECT_EQ(strip.schoolNameLabel()->frame().y(), name->frame().maxY() + 7);
}

TEST_F(KNCoverTableViewTest, TheHeaderViewReportsWhereATouchEnded) {
    auto header = KNView::make<KNCatalogHeaderView>(gfx::Rect{0, 100, 200, 50});
    window->addSubview(header);
    auto log = std::make_shared<TouchLog>();
    header->setHeadDelegate(log);
    // The header covers x from 0 up to but not including 200. The tap ends inside, while both
    // drags begin inside and end outside, so the log holds three pairs.
    input().tap({50, 120});
    // Up on the right edge: outside.
    input().drag({50, 120}, {200, 120}, 0.1, 2);
    input().drag({50, 120}, {250, 400}, 0.1, 2);
    runUntilIdle();
    EXPECT_EQ(log->log, (std::vector<std::string>{"begin", "end:in", "begin", "end:out", "begin", "end:out"}));
}

} // namespace
