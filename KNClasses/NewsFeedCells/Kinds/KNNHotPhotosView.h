#pragma once
// One page of the hot-photos card: the thumbnail in its frame (with a voice badge when the photo has a voice),
// the album name and its owner. A tap opens the photo full screen; the card's closing "更多内容" page opens
// the recommended feeds screen with the whole card.
//
// The card owns the item; a page only refers to it. Main thread only.

#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"

#include "core/Skin/KCResManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>

class KNNHotPhotosView : public ui::View {
public:
    static constexpr std::string_view kMoreText = "更多内容";
    static constexpr double kPageWidth = 242;
    static constexpr double kPageHeight = 90;
    static constexpr int kMoreTag = 1;

    // The page of the record at `index`, or the closing page (`isEnd`, no record).
    static std::shared_ptr<KNNHotPhotosView> create(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index,
                                                    bool isEnd);
    KNNHotPhotosView(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index, bool isEnd);

    // The page made over for the record at `index` of another card, keeping its subviews: what a new page
    // would show. False, with the page left alone, for the other kind of page.
    bool showRecord(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index, bool isEnd);

    // Pages are this far apart in the strip (the strip's width), the first one starting `gap` left of it.
    static double pageStride();
    static double gap();

    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void changeSkinAction(KCResManager& manager);

    bool isEnd() const { return isEnd_; }
    const ui::ImageViewPtr& photoLayerImage() const { return photoLayerImage_; }
    const ui::ImageViewPtr& hotview() const { return hotview_; }
    const ui::ImageViewPtr& voiceIcon() const { return voiceIcon_; }
    const ui::LabelPtr& explainLabel() const { return explainLabel_; }
    const ui::LabelPtr& fromNameLabel() const { return fromNameLabel_; }
    const ui::LabelPtr& moreLabel() const { return moreLabel_; }

private:
    void build();
    void fill();
    const base::Value* record() const;
    void styleLabels(KCResManager& manager);

    std::weak_ptr<KNNSocialGraphicFeedItem> item_;
    size_t index_ = 0;
    bool isEnd_ = false;
    ui::ImageViewPtr photoLayerImage_;
    ui::ImageViewPtr hotview_;
    ui::ImageViewPtr voiceIcon_;
    ui::LabelPtr explainLabel_;
    ui::LabelPtr fromNameLabel_;
    ui::LabelPtr moreLabel_;
};
