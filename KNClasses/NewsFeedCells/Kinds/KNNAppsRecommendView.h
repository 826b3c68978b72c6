#pragma once
// One page of the recommended-applications card: the icon, name, recommendation and download count of an
// application that is not installed, with a button to get it. A tap on the page (32) and the button (33) go to
// the feed screen with the card item, whose current page says which application was meant.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAppsRecomendItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>

class KNNAppsRecommendView : public ui::View {
public:
    static constexpr double kPageWidth = 284;
    static constexpr double kPageHeight = 84;
    static constexpr std::string_view kDefaultButtonTitle = "我要试玩";

    static std::shared_ptr<KNNAppsRecommendView> create(std::shared_ptr<KNNAppsRecomendItem> app, size_t index,
                                                        bool isEnd,
                                                        const std::shared_ptr<KNNSocialGraphicFeedItem>& item);
    KNNAppsRecommendView(std::shared_ptr<KNNAppsRecomendItem> app, size_t index,
                         const std::shared_ptr<KNNSocialGraphicFeedItem>& item);

    // The page made over for another application of a card, keeping its subviews: what a new page would show.
    void showRecord(std::shared_ptr<KNNAppsRecomendItem> app, size_t index, bool isEnd,
                    const std::shared_ptr<KNNSocialGraphicFeedItem>& item);

    void setDelegate(const std::shared_ptr<NewsFeedTableCellDelegate>& delegate) { delegate_ = delegate; }
    void downloadButtonClick() { report(KNNFeedActionCode::RecommendedAppDownload); }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void changeSkinAction();

    const std::shared_ptr<KNNAppsRecomendItem>& appRecommendItem() const { return app_; }
    const ui::ImageViewPtr& backgroundImage() const { return backgroundImage_; }
    const ui::ImageViewPtr& photoLayerImage() const { return photoLayerImage_; }
    const ui::ImageViewPtr& appIconView() const { return appIconView_; }
    const ui::LabelPtr& nameLabel() const { return nameLabel_; }
    const ui::LabelPtr& reasonLabel() const { return reasonLabel_; }
    const ui::LabelPtr& downloadCountLabel() const { return downloadCountLabel_; }
    const ui::ButtonPtr& downloadButton() const { return downloadButton_; }

private:
    void build();
    void fill(bool isEnd);
    // The reason's colour is the one thing a skin change gives another key than the first build.
    void applySkin(std::string_view reasonColourKey);
    void report(KNNFeedActionCode code);

    std::shared_ptr<KNNAppsRecomendItem> app_;
    std::weak_ptr<KNNSocialGraphicFeedItem> item_;
    std::weak_ptr<NewsFeedTableCellDelegate> delegate_;
    ui::ImageViewPtr backgroundImage_;
    ui::ImageViewPtr photoLayerImage_;
    ui::ImageViewPtr appIconView_;
    ui::LabelPtr nameLabel_;
    ui::LabelPtr reasonLabel_;
    ui::LabelPtr downloadCountLabel_;
    ui::ButtonPtr downloadButton_;
};
