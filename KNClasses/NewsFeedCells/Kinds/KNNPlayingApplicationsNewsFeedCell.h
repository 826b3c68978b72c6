#pragma once
// A friend plays an application: the action words, the application's name, its 50-point icon with the
// summary and the download count beside it, a share line at the left and the client line in the header.
// The row opens the application's store page.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedTerminal.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedBodyCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPlayingDescriptionView.h"

class KNNPlayingApplicationFeedItem;

class KNNPlayingApplicationsNewsFeedCell : public KNNFeedBodyCell {
public:
    static constexpr std::string_view kClassName = "KNNPlayingApplicationsNewsFeedCell";
    static constexpr double kIconSide = 50;
    static constexpr size_t kSummaryLimit = 35;

    static std::shared_ptr<KNNPlayingApplicationsNewsFeedCell> create(const std::string& identifier);
    using KNNFeedBodyCell::KNNFeedBodyCell;

    // 0 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    // The text when it has at most `limit` characters, else its first limit - 1 and "...".
    static std::string clipString(const std::string& text, size_t limit = kSummaryLimit);
    // "%lld人已下载"
    static std::string downloadCountText(int64_t count) { return std::to_string(count) + "人已下载"; }

    void setObject(const KNNFeedItemPtr& item) override;
    // The row opens the store page even when a link took the touch first.
    void cellDidSelected() override { report(KNNFeedActionCode::PlayingApplication); }
    void changeSkinAction(KCResManager& manager) override;

    const ui::LabelPtr& forwardCommentsLabel() const { return forwardCommentsLabel_; }
    const ui::LabelPtr& gameNameLabel() const { return gameNameLabel_; }
    const ui::ImageViewPtr& applicationImage() const { return applicationImage_; }
    const std::shared_ptr<KNNPlayingDescriptionView>& applicationDescription() const { return applicationDescription_; }
    const ui::LabelPtr& downloadCountLabel() const { return downloadCountLabel_; }
    const ui::ViewPtr& shareLineView() const { return shareLineView_; }

protected:
    // What the application cells show.
    struct AppTexts {
        std::string action;
        std::string name;
        std::string icon;
        std::string summary; // clipped
        int64_t playerCount = 0;
        std::shared_ptr<KNNNewsFeedTerminal> terminal;
    };
    // Where the blocks go in a row of the given width; the layout and the row height both read it.
    struct Blocks {
        gfx::Rect action;
        gfx::Rect name;
        gfx::Rect icon;
        gfx::Rect summary;
        gfx::Rect count;
        double top = 0;    // below the action words
        double column = 0; // below the name
        double bottom = 0;
    };
    static double appEdge(int32_t cellType) { return cellType >= 2 && cellType <= 4 ? 46 : 11; }
    // The action words and the name from y = 51.
    static Blocks headBlocks(const AppTexts& texts, int32_t cellType, double width);
    static gfx::Size summarySize(const std::string& summary, double width);
    static gfx::Size countSize(int64_t count, double width);
    // Every block at its place, the share line beside them, the client line, the bottom gap and separator.
    void layoutApp(const AppTexts& texts, const Blocks& b);

private:
    static AppTexts texts(const KNNPlayingApplicationFeedItem& item);
    static Blocks blocks(const AppTexts& texts, int32_t cellType, double width);

    ui::LabelPtr forwardCommentsLabel_;
    ui::LabelPtr gameNameLabel_;
    ui::ImageViewPtr applicationImage_;
    std::shared_ptr<KNNPlayingDescriptionView> applicationDescription_;
    ui::LabelPtr downloadCountLabel_;
    ui::ViewPtr shareLineView_;
};
