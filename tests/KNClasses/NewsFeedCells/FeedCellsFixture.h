#pragma once
// Feed cell tests: the rich-text fixture (source skins, fixed-metrics face: a Latin letter 8 wide, a line 20
// high at 16 points), the kind cells registered, fixture items read from feed JSON, and a screen that records
// every report of a cell.

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Module/NewsFeedCellsModule.h"

#include "KCCommon/KCMainUser.h"
#include "platform/base/Json.h"
#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace testsupport {

// Leaves the cell factory as the feed screens alone make it.
inline void unregisterFeedKindCells() {
    for (const auto name : NewsFeedCellsModule::cellClassNames()) {
        KNNNewsFeedCell::unregisterCellClass(name);
    }
}

class FeedCellsScreen : public NewsFeedTableCellDelegate {
public:
    void newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) override {
        codes.push_back(code);
        last = data;
    }
    bool newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data, const gfx::Rect& frame) override {
        codes.push_back(code);
        last = data;
        lastFrame = frame;
        return true;
    }
    bool popupPhotoView(const std::shared_ptr<ui::View>& imageView, const gfx::Rect&,
                        const KNNFeedItemPtr& data) override {
        popups.push_back(imageView);
        last = data;
        return true;
    }

    std::vector<int32_t> codes;
    std::vector<std::shared_ptr<ui::View>> popups;
    KNNFeedItemPtr last;
    gfx::Rect lastFrame;
};

class FeedCellsTest : public RichTextTest {
protected:
    static constexpr double kWidth = 320;

    FeedCellsTest() {
        KCMainUser::sharedInstance()->setUserId(int64_t{200000001});
        NewsFeedCellsModule::registerCells();
    }
    ~FeedCellsTest() override { unregisterFeedKindCells(); }

    static base::Value json(std::string_view text) {
        auto result = base::Json::read(text);
        EXPECT_TRUE(result) << result.error() << ": " << text;
        return std::move(result).value_or(base::Value());
    }
    // A cell of the item's kind, filled at the screen's width.
    std::shared_ptr<KNNNewsFeedCell> fill(const KNNFeedItemPtr& item, int32_t cellType) {
        auto cell = KNNNewsFeedCell::cellWithObject(item, cellType, *KNNNewsFeedCell::cellIdentifier(item));
        cell->setFrame({0, 0, kWidth, 44});
        cell->setNewsFeedTableCellDelegate(screen);
        cell->setObject(item);
        return cell;
    }
    static bool shows(const KNNNewsFeedCell& cell, const ui::ViewPtr& view) {
        return view && view->superview().get() == cell.contentView().get();
    }

    std::shared_ptr<FeedCellsScreen> screen = std::make_shared<FeedCellsScreen>();
};

} // namespace testsupport
