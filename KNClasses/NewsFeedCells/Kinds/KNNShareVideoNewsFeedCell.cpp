/*
 * Measures and lays out a shared video. cellHeight and setObject both go down through the head,
 * the optional title and a fixed square area, then leave the footer to shareRowHeight and
 * finishShare. The label, photo layer and play button are created once and reused, so whatever
 * depends on the item is set again in setObject.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNShareVideoNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

std::shared_ptr<KNNShareVideoNewsFeedCell> KNNShareVideoNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNShareVideoNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

gfx::Font KNNShareVideoNewsFeedCell::sourceNameFont() {
    return ownerNameFont();
}

float KNNShareVideoNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNSharedVideoFeedItem>(data);
    // Asked before the null check, so a height from favouritesHeight is used even if the item is
    // not a KNNSharedVideoFeedItem.
    if (const auto favourites = favouritesHeight(data)) {
        return *favourites;
    }
    if (!item) {
        return 0;
    }
    double y = sourceTop(item->forwardComments().get());
    y += sourceTitleHeight(item->sourceUserName(), sourceNameFont());
    if (item->title()) {
        y += item->title()->height() + kCommentGap;
    }
    // The area is added whether or not there is a thumbnail, since the play button needs the room
    // in both cases.
    return shareRowHeight(y + kVideoArea, *item, *item, table, cellType);
}

void KNNShareVideoNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNSharedVideoFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    auto manager = KCResManager::sharedInstance();
    const double edge = shareEdge(newsFeedCellType());
    const double left = sourceEdge(edge);
    const auto [top, nameBottom] =
        layoutShareHead(item->forwardComments(), item->sourceUserName(), item->sourceOwnerID(), edge, sourceNameFont());
    double y = nameBottom;
    if (const auto& title = item->title()) {
        if (!videoTitle_) {
            videoTitle_ = makeSourceLabel("_newsFeedShareVedio", false);
            videoTitle_->setFont(manager->fontForKey("_newsFeedShareTargetStatus"));
            videoTitle_->setHighlightBgColor(manager->colorForKey("_customTextHighlightBgColor"));
        }
        y = layoutTappableTitle(videoTitle_, *title, left, y);
    }
    if (!photoLayer_) {
        photoLayer_ = KNNPhotoLayer::create();
    }
    if (item->photoUrl().empty()) {
        // A video without a thumbnail must not show the previous video's.
        photoLayer_->clearOldData();
    } else {
        // The thumbnail reports no tap of its own: the play button and the row play the video.
        photoLayer_->resetWithPhotoURLS({item->photoUrl()}, "", left, y, nullptr);
        contentView()->addSubview(photoLayer_);
    }
    if (!startPlayBtn_) {
        const auto highlighted = manager->imageForKey("start_video_button_hl");
        // The button takes the size of its pressed picture; if the skin has none, 44 by 44 keeps
        // it large enough to tap.
        const gfx::Size size = highlighted ? highlighted->size() : gfx::Size{44, 44};
        startPlayBtn_ = ui::Button::create({0, 0, size.width, size.height});
        startPlayBtn_->setBackgroundImage(manager->imageForKey("start_video_button"), ui::ControlStateNormal);
        startPlayBtn_->setBackgroundImage(highlighted, ui::ControlStateHighlighted);
        startPlayBtn_->setAdjustsImageWhenHighlighted(false);
        startPlayBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                                 base::bindWeak(this, [](KNNShareVideoNewsFeedCell& self, ui::Control&) {
                                     self.startPlayBtnClickAction();
                                 }));
    }
    // The centre follows the title's height, so it is set for every item. With left 70 and y 100
    // it lands at (130, 160), the middle of the 120-point area. The button is added after the
    // thumbnail so that it lies on top.
    startPlayBtn_->setCenter({left + kVideoArea / 2, y + kVideoArea / 2});
    contentView()->addSubview(startPlayBtn_);
    finishShare(*item, edge, top, y + kVideoArea);
}
