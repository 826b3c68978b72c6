#pragma once
// A recommendation card in the feed: a title line, a horizontally paged strip with one page per recommended
// record, page dots and a separator. The kind follows the item's type: people (1209, with a closing "更多好友"
// page), hot photos (1213), special focus (1215), groups (1216), hot feeds (1221) and applications (8198).
// The card keeps the item's currentRecordIndex on the page shown; a new card opens at its first page.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"

#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <unordered_map>
#include <vector>

// Page dots drawn with the skin's pictures for the current and the other pages.
class KNNPageControl : public ui::PageControl {
public:
    static std::shared_ptr<KNNPageControl> create();

    void setNumberOfPages(int pages) override;
    void setCurrentPage(int page) override;
    void updateDots();
    void changeSkinAction();

    const gfx::ImagePtr& activeImage() const { return activeImage_; }
    const gfx::ImagePtr& inactiveImage() const { return inactiveImage_; }

private:
    gfx::ImagePtr activeImage_;
    gfx::ImagePtr inactiveImage_;
};

class KNNSocialGraphicCell : public KNNNewsFeedCell, public ui::ScrollViewDelegate {
public:
    static constexpr std::string_view kClassName = "KNNSocialGraphicCell";

    static std::shared_ptr<KNNSocialGraphicCell> create(const std::string& identifier);
    using KNNNewsFeedCell::KNNNewsFeedCell;

    // From the card's type alone; 0 for any other type.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);

    void setObject(const KNNFeedItemPtr& item) override;
    void changeSkinAction(KCResManager& manager) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    const std::shared_ptr<ui::ScrollView>& newsFeedView() const { return newsFeedView_; }
    const std::shared_ptr<KNNPageControl>& pageCtl() const { return pageCtl_; }
    const ui::LabelPtr& titlelabel() const { return titlelabel_; }
    const ui::ImageViewPtr& logoView() const { return logoView_; }
    const ui::ViewPtr& cellLineView() const { return cellLineView_; }
    const std::shared_ptr<KNNSocialGraphicFeedItem>& feedNewsItem() const { return feedNewsItem_; }

private:
    // The title line, the dots for `pages` pages and the separator of a kind.
    void layoutCommon(double fontSize, gfx::Point titleOrigin, int pages, double dotsY, double dotsHeight,
                      double lineY);
    void trackPage(int page);
    // The strip's `count` pages for a card of `type`. `page(reused, i)` gives the i-th: `reused` (one this cell
    // made for that type before, or none) made over for it where it can be, a new page otherwise, or none.
    using PageMaker = std::function<ui::ViewPtr(const ui::ViewPtr& reused, size_t index)>;
    void showPages(int32_t type, size_t count, const PageMaker& page);

    std::shared_ptr<ui::ScrollView> newsFeedView_;
    std::shared_ptr<KNNPageControl> pageCtl_;
    ui::LabelPtr titlelabel_;
    ui::ImageViewPtr logoView_;
    ui::ViewPtr cellLineView_;
    std::shared_ptr<KNNSocialGraphicFeedItem> feedNewsItem_;
    // The pages last shown for each card type, kept while the cell shows another type.
    std::unordered_map<int32_t, std::vector<ui::ViewPtr>> pagesByType_;
};
