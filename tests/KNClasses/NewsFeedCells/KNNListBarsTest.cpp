// The load-more row and the publish bar above the feed, in a window: touches reach them as a person's would.

#include "KNClasses/Floors/NewsFeedCell/KNNGetMoreTableViewCell.h"
#include "KNClasses/NewsFeed/KNNPublishView.h"
#include "core/Skin/KCResManager.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives the load-more row and the publish bar with taps at window coordinates, then reads what
// reached the delegates. A tapped view is first added to the window and laid out, because the tap
// has to land on its final frame, and runUntilIdle lets the action arrive before the checks. The
// loader counts requests and the publisher keeps button tags in tap order. The passive row is
// tested without a window, as it has no action to deliver.
class KNNListBarsLoader : public KNNGetMoreTableViewCellDelegate {
public:
    void startLoadingAction() override { ++loads; }
    int loads = 0;
};

class KNNListBarsPublisher : public KNNPublishViewDelegate {
public:
    void publishViewButtonAction(ui::Button& button) override { tags.push_back(button.tag()); }
    std::vector<int> tags;
};

class KNNListBarsTest : public testsupport::ScreensTest {};

TEST_F(KNNListBarsTest, LoadMoreRowSpinsOnceUntilHiddenAndCallsBackOnce) {
    auto row = KNNGetMoreTableViewCell::create(std::string(KNNGetMoreTableViewCell::identifier()), "点击查看更多");
    auto loader = std::make_shared<KNNListBarsLoader>();
    row->setGetMoreTableViewCellDelegate(loader);
    row->setFrame({0, 100, 320, KNNGetMoreTableViewCell::height()});
    window->addSubview(row);
    window->layoutIfNeeded();
    // The 32-point spinner is centred in the 320 by 50 row: (320 - 32) / 2 = 144 and (50 - 32) / 2
    // = 9. The frame is in the row's own coordinates, so the row's y of 100 plays no part.
    EXPECT_EQ(row->indicator()->frame(), gfx::Rect(144, 9, 32, 32));

    input().tap({160, 125});
    runUntilIdle();
    EXPECT_EQ(loader->loads, 1);
    EXPECT_TRUE(row->isLoading());
    EXPECT_TRUE(row->getMoreButton()->isHidden());
    EXPECT_TRUE(row->indicator()->isAnimating());

    // The screen also calls it when the row is selected or scrolled into view: one page is asked for.
    row->showIndicator();
    EXPECT_EQ(loader->loads, 1);

    // Hiding the spinner ends the loading state and brings the button back. Until then a repeated
    // request is swallowed; afterwards the same tap counts again and loads goes from 1 to 2.
    row->hideIndicator();
    EXPECT_FALSE(row->isLoading());
    EXPECT_FALSE(row->getMoreButton()->isHidden());
    input().tap({160, 125});
    runUntilIdle();
    EXPECT_EQ(loader->loads, 2);
}

TEST_F(KNNListBarsTest, NoMoreRowIsPassiveText) {
    // The second identifier is an arbitrary string: it must give the same passive row as the
    // first.
    for (const std::string identifier : {"noMoreTableViewCell", "anything"}) {
        auto row = KNNGetMoreTableViewCell::create(identifier, "无更多内容");
        EXPECT_FALSE(row->isActive()) << identifier;
        EXPECT_FALSE(row->isUserInteractionEnabled());
        EXPECT_EQ(row->indicator(), nullptr);
        row->showIndicator(); // a screen that calls it anyway gets nothing
        EXPECT_FALSE(row->isLoading());
        EXPECT_EQ(row->getMoreButton()->titleForState(ui::ControlStateNormal).value_or(""), "无更多内容");
    }
    EXPECT_EQ(KNNGetMoreTableViewCell::height(), 50);
}

TEST_F(KNNListBarsTest, PublishBarReportsEachButtonByTag) {
    auto bar = KNNPublishView::create({0, 44, 320, KNNPublishView::kHeight});
    auto publisher = std::make_shared<KNNListBarsPublisher>();
    bar->setDelegate(publisher);
    window->addSubview(bar);
    window->layoutIfNeeded();
    const std::vector<std::string> titles = {"录语音", "发状态", "传照片", "报到"};
    for (size_t i = 0; i < 4; ++i) {
        const auto& button = bar->buttons()[i];
        EXPECT_EQ(button->frame(), gfx::Rect(80.0 * static_cast<double>(i), 0, 80, 44));
        EXPECT_EQ(button->titleForState(ui::ControlStateNormal).value_or(""), titles[i]);
        EXPECT_EQ(button->backgroundImageForState(ui::ControlStateNormal)->leftCapWidth(), 9);
        // The bar covers y 44 to 88, so 66 is its middle, and 80 * i + 40 is the middle of button
        // i: 40, 120, 200 and 280.
        input().tap({80.0 * static_cast<double>(i) + 40, 66});
        runUntilIdle();
    }
    EXPECT_EQ(publisher->tags, (std::vector<int>{1000, 1001, 1002, 1003}));
    writePicture(*bar, "publish_bar");

    // After a skin change the backgrounds are the skin's plain pictures.
    changeSkin(KCResManager::kSkinTypeNight);
    EXPECT_FALSE(bar->buttons()[0]->backgroundImageForState(ui::ControlStateNormal)->hasCapInsets());
    EXPECT_TRUE(bar->bgView()->image()->hasCapInsets());

    // Without a screen, a tap does nothing.
    publisher.reset();
    // This is the fourth button again, after the test gave up its reference to the publisher. The
    // step passes when the tap runs through without a crash.
    input().tap({280, 66});
    runUntilIdle();
}

} // namespace
