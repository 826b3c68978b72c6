// The list picker panel (the text on the wheel reported on "完成") and the image progress bar (a fill that
// follows each value while progress() keeps the widest).
#include "KNClasses/Floors/Components/Widgets/KNListPickerView.h"
#include "KNClasses/Floors/Components/Widgets/KNUIProgressView.h"

#include "tests/KNClasses/Floors/Components/Widgets/WidgetsFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gfx::Rect;
using testing::ElementsAre;
using testing::IsEmpty;

class Chooser : public KNPickerViewDelegate {
public:
    std::vector<std::string> chosen;
    void confirmPickerView(ui::View&, const std::string& content) override { chosen.push_back(content); }
};

class ListPickerTest : public testsupport::WidgetsTest {
protected:
    std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();

    std::shared_ptr<KNListPickerView> show(std::vector<std::string> rows) {
        auto panel = KNView::make<KNListPickerView>(Rect(0, 308, 320, 260), std::move(rows));
        panel->setDelegate(chooser);
        window->addSubview(panel);
        window->layoutIfNeeded();
        return panel;
    }
    void done(KNListPickerView& panel) {
        input().tap(middleOf(*panel.toolBar()->viewForItem(panel.toolBar()->items().back())));
    }
};

TEST_F(ListPickerTest, DoneReportsTheTextOnTheWheel) {
    auto panel = show({"学生", "白领", "其他"});
    EXPECT_EQ(panel->toolBar()->frame(), Rect(0, 0, 320, 44));
    EXPECT_EQ(panel->pickerView()->frame(), Rect(0, 44, 320, 216));
    EXPECT_EQ(panel->toolBar()->items().back()->title(), "完成");

    done(*panel); // the wheel not moved: the first text
    // Tap the row two below the band (the band's middle is 108 into the wheel) and let it settle.
    input().tap({160, 308 + 44 + 108 + 2 * 44.0});
    input().wait(2);
    done(*panel);
    EXPECT_THAT(chooser->chosen, ElementsAre("学生", "其他"));
}

TEST_F(ListPickerTest, EmptyListReportsNothing) {
    auto panel = show({});
    done(*panel);
    EXPECT_THAT(chooser->chosen, IsEmpty());
}

class ImageProgressTest : public testsupport::WidgetsTest {};

TEST_F(ImageProgressTest, FillFollowsEachValueWhileProgressKeepsTheWidest) {
    auto bar = KNView::make<KNUIProgressView>(Rect(0, 0, 200, 9));
    EXPECT_EQ(bar->backgroundView()->frame(), Rect(0, 0, 200, 9));
    EXPECT_EQ(bar->progressView()->frame(), Rect(0, 0, 0, 9));
    ASSERT_TRUE(bar->backgroundView()->image());
    ASSERT_TRUE(bar->progressView()->image());
    EXPECT_EQ(bar->subviews().back(), bar->progressView()); // the fill over the track

    struct Step {
        float value;
        double fill;
        float progress;
    };
    const std::vector<Step> steps = {{0.25f, 50, 50}, {0.1f, 20, 50}, {0.5f, 100, 100}, {1.5f, 300, 300}};
    for (const auto& step : steps) {
        bar->setProgress(step.value, true);
        EXPECT_EQ(bar->progressView()->frame(), Rect(0, 0, step.fill, 9)) << step.value;
        EXPECT_EQ(bar->progress(), step.progress) << step.value;
    }
}

} // namespace
