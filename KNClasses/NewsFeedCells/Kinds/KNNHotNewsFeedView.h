#pragma once
// One page of the hot-feeds card: an optional thumbnail with the feed kind's badge over its corner, the
// title, a few lines of the text and the author's name, in a thin frame. A tap hands the feed screen a card
// holding only this record (action 26).
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>

// A 24 x 24 badge: a background picture with an icon inset by 4 points.
class KNNIconView : public ui::View {
public:
    explicit KNNIconView(const gfx::Rect& frame);
    void setBackgroundImage(gfx::ImagePtr image);
    void setImageIcon(gfx::ImagePtr icon);
    const gfx::ImagePtr& imageIcon() const { return imageIcon_; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    gfx::ImagePtr backgroundImage_;
    gfx::ImagePtr imageIcon_;
};

class KNNHotNewsFeedView : public ui::View {
public:
    static constexpr double kPageStride = 288;
    static constexpr int32_t kOpenHotFeedAction = 26;

    // None when the card has no record at `index`.
    static std::shared_ptr<KNNHotNewsFeedView> create(const std::shared_ptr<KNNSocialGraphicFeedItem>& item,
                                                      size_t index);
    KNNHotNewsFeedView(std::shared_ptr<KNNSocialGraphicFeedItem> item, size_t index);

    // The page made over for the record at `index` of another card, keeping its subviews: what a new page
    // would show. False, with the page left alone, when the card has no record there.
    bool showRecord(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index);

    // The badge of a feed kind: blog 1, video 2, album 3, voice album 4; none for another kind.
    static gfx::ImagePtr getIconImage(int32_t sourceType);

    void setDelegate(const std::shared_ptr<NewsFeedTableCellDelegate>& delegate) { delegate_ = delegate; }
    const ui::ImageViewPtr& imageView() const { return imageView_; }
    const std::shared_ptr<KNNIconView>& icon() const { return icon_; }
    const ui::LabelPtr& title() const { return title_; }
    const ui::LabelPtr& content() const { return content_; }
    const ui::LabelPtr& nameLabel() const { return nameLabel_; }

    void changeSkin() { setNeedsDisplay(); }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    void fill();

    std::shared_ptr<KNNSocialGraphicFeedItem> item_;
    size_t index_ = 0;
    ui::ImageViewPtr imageView_;
    std::shared_ptr<KNNIconView> icon_;
    ui::LabelPtr title_;
    ui::LabelPtr content_;
    ui::LabelPtr nameLabel_;
    std::weak_ptr<NewsFeedTableCellDelegate> delegate_;
};
