/*
 * Fills and restyles a feed row that advertises a link, stacking the sharer's comment, a framed
 * 70-point block and a closing part. cellHeight computes the row's height without building a cell,
 * so its sum has to stay in step with the vertical positions that setObject lays out. setObject
 * creates each subview the first time an item needs it and afterwards only refills and moves it,
 * carrying a running x from the thumbnail through the title and description to the download
 * picture. Colours and backgrounds are applied in styleBlocks, which setObject, refreshObject and
 * changeSkinAction share, so a new skin needs no new layout.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNEdmDownloadNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCommentList.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"

#include <cmath>

namespace {

// A reduced copy of the large picture when there is one, else the feed's picture.
std::string KNNEdmDownloadNewsFeedCellThumbnail(const KNNSharedLinkFeedItem& item) {
    // The compress rule may answer with photo->url() itself, and in that case the large picture is
    // loaded instead. An item with no attachment, or whose attachment has an empty large url,
    // falls back to its own photoUrl().
    const auto& photo = item.attachMent();
    if (photo && !photo->largeUrl().empty()) {
        const std::string url = KNNNewsFeedImageRules::getMultiblePhotoCompressUrl(
            {photo->mainUrl(), photo->url(), photo->largeUrl(), photo->big_width(), photo->big_height()});
        return url == photo->url() ? photo->largeUrl() : url;
    }
    return item.photoUrl();
}

} // namespace

std::shared_ptr<KNNEdmDownloadNewsFeedCell> KNNEdmDownloadNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNEdmDownloadNewsFeedCell>(identifier);
    // setUp runs after make_shared, not in the constructor, so the cell is already owned by a
    // shared_ptr when it is set up.
    cell->setUp();
    return cell;
}

float KNNEdmDownloadNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    (void)table;
    // The cast also yields null for a null item, so both a missing item and one of another kind
    // get height 0.
    const auto item = std::dynamic_pointer_cast<KNNSharedLinkFeedItem>(data);
    if (!item) {
        return 0;
    }
    // The framed block and the download picture show for every item, so the row always holds the block.
    return static_cast<float>(std::trunc(sourceTop(item->shareComments().get())) + kBlockHeight +
                              KNNFeedCellFrame::closingHeight(cellType));
}

void KNNEdmDownloadNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    // The kind is checked before the base class sees the item, so an item of another kind leaves
    // the cell exactly as it was.
    const auto item = std::dynamic_pointer_cast<KNNSharedLinkFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    auto manager = KCResManager::sharedInstance();
    const double edge = downloadEdge(newsFeedCellType());
    // The top is truncated to a whole point just as cellHeight truncates sourceTop, which keeps
    // fractions of the comment's height out of both the block's position and the row's height.
    const double top = std::trunc(layoutSharerComment(item->shareComments(), edge, true));

    if (!imgBackGround_) {
        imgBackGround_ = std::make_shared<KNNBackgroundImageView>();
        imgBackGround_->setUserInteractionEnabled(true);
        imgBackGround_->setBackgroundColor(gfx::Color::clearColor());
    }
    // The frame reaches 5 points above and below the block. With edge 40 in a cell 320 wide it
    // starts at x 45 and is 265 wide, ending at 310, which leaves 10 points at the right.
    imgBackGround_->setFrame({edge + 5, top - 5, bounds().width() - edge - 15, kBlockHeight + 10});
    contentView()->addSubview(imgBackGround_);

    // From here x is the left edge of the next piece. With edge 40 the thumbnail spans 51 to 121
    // and the title starts at 128; without a thumbnail the title starts at 58.
    double x = edge + 11;
    double titleHeight = 0;
    if (!item->photoUrl().empty()) {
        if (!photoLayer_) {
            photoLayer_ = ui::ImageView::create();
            photoLayer_->setContentMode(ui::ContentMode::ScaleAspectFill);
            photoLayer_->setClipsToBounds(true);
            photoLayer_->setUserInteractionEnabled(true);
            // The tap handler is attached only when the view is created. Attaching it on every
            // fill would report one tap several times in a reused cell.
            UIImageViewWebCache::addTargetForTouch(
                photoLayer_, base::bindWeak(this, [](KNNEdmDownloadNewsFeedCell& self, ui::TapGestureRecognizer&) {
                    self.photoClickedAction();
                }));
        }
        photoLayer_->setBackgroundColor(manager->colorForKey("_newsFeedPhotoLoadBackgroud"));
        photoLayer_->setFrame({x, top, kThumbnailSide, kThumbnailSide});
        const std::string url = KNNEdmDownloadNewsFeedCellThumbnail(*item);
        if (url.empty()) {
            // Nothing to load: the loading colour alone, never the previous link's picture.
            UIImageViewWebCache::cancelCurrentImageLoad(*photoLayer_);
            photoLayer_->setImage(nullptr);
        } else {
            UIImageViewWebCache::setImageWithURL(photoLayer_, url);
        }
        contentView()->addSubview(photoLayer_);
        x += kThumbnailSide;
        // Only a link with a thumbnail reserves a title line. Otherwise titleHeight stays 0 and
        // the description moves up into that space.
        titleHeight = kTitleHeight;
    }

    if (const auto& title = item->title()) {
        if (!linkTitle_) {
            linkTitle_ = makeSourceLabel("_edmLinkTitle", false);
            // styleBlocks sets only colours on this label, so the font chosen here outlasts its
            // calls.
            linkTitle_->setFont(gfx::Font::systemFont(15));
            linkTitle_->setLineSpace(2);
            linkTitle_->setClipType(1);
            linkTitle_->setClipValue(1);
        }
        layoutTappableTitle(linkTitle_, *title, x + 7, top);
        // Set after layoutTappableTitle so that this frame, with the height chosen above, is the
        // one that stays.
        linkTitle_->setFrame({x + 7, top, title->width(), titleHeight});
        x += 7;
    }
    double descriptionWidth = 0;
    if (const auto& description = item->linkDescription()) {
        if (!linkDescription_) {
            linkDescription_ = makeSourceLabel("_edmLinkDescription", false);
            linkDescription_->setLineSpace(1);
            linkDescription_->setClipType(1);
            linkDescription_->setClipValue(3);
            linkDescription_->setUserInteractionEnabled(true);
        }
        // The font is chosen on every fill, because a reused cell can go from a link with a
        // thumbnail to one without.
        linkDescription_->setFont(manager->fontForKey(item->photoUrl().empty()
                                                          ? "_newsFeedShareLinkContentNoThumbnail"
                                                          : "_newsFeedShareLinkContentWithThumbnail"));
        linkDescription_->setRichData(description->richData());
        // The offsets make the description end with the block in both cases: with a title line of
        // 17 it starts at 21 and is 49 high, without one it starts at 4 and is 66 high, and both
        // end at 70.
        linkDescription_->setFrame({x, top + titleHeight + 4, description->width(), 66 - titleHeight});
        contentView()->addSubview(linkDescription_);
        descriptionWidth = description->width();
    }

    if (!downloadImageView_) {
        downloadImageView_ = ui::ImageView::create();
        downloadImageView_->setBackgroundColor(gfx::Color::clearColor());
        downloadImageView_->setUserInteractionEnabled(true);
        UIImageViewWebCache::addTargetForTouch(
            downloadImageView_, base::bindWeak(this, [](KNNEdmDownloadNewsFeedCell& self, ui::TapGestureRecognizer&) {
                self.downloadClickAction();
            }));
    }
    downloadImageView_->setImage(manager->imageForKey("download"));
    // With no description the width counts as 0, so the picture moves left to follow the title's
    // start. Its height of 50 at offset 10 centres it in the 70-point block.
    downloadImageView_->setFrame({x + descriptionWidth + 7, top + 10, 57, 50});
    contentView()->addSubview(downloadImageView_);

    // Called once the subviews exist, since styleBlocks skips those that have not been created and
    // a label made in this fill would otherwise miss its colours.
    styleBlocks(*manager);
    layoutShareLine(edge, top, top + kBlockHeight);
    if (const auto& terminal = item->terminal(); terminal && cellTitleControl()) {
        cellTitleControl()->setTerminal(terminal->name(), taps());
    }
    // finishLayout sets the cell's own height from the y it is given, so it comes last and
    // receives the block's bottom edge.
    finishLayout(top + kBlockHeight);
}

// The title and description labels exist only once some item has needed them, and a skin change
// can arrive before the first fill, hence the null checks.
void KNNEdmDownloadNewsFeedCell::styleBlocks(KCResManager& manager) {
    setBackgroundColor(manager.colorForKey("38aFriendListBackgroundColor"));
    if (imgBackGround_) {
        imgBackGround_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("edm_download_background"));
        imgBackGround_->setHighlightedImage(
            UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
    }
    const auto highlight = manager.colorForKey("_customTextHighlightBgColor");
    if (linkTitle_) {
        linkTitle_->setTextColor(manager.colorForKey("_edmLinkTitle"));
        linkTitle_->setHighlightBgColor(highlight);
    }
    if (linkDescription_) {
        linkDescription_->setTextColor(manager.colorForKey("_edmLinkDescription"));
        linkDescription_->setHighlightBgColor(highlight);
    }
}

void KNNEdmDownloadNewsFeedCell::refreshObject() {
    // The flag makes repeated calls cheap: after one pass it is set, and further calls return at
    // once for as long as it stays set.
    if (isRefrash()) {
        return;
    }
    KNNFeedShareCell::refreshObject();
    styleBlocks(*KCResManager::sharedInstance());
    setIsRefrash(true);
}

void KNNEdmDownloadNewsFeedCell::changeSkinAction(KCResManager& manager) {
    KNNFeedShareCell::changeSkinAction(manager);
    styleBlocks(manager);
    const auto link = manager.colorForKey("_newsFeedShareAndCommentBtn");
    // Link colour is set apart from styleBlocks because it is needed only here, on a skin change.
    // Either label may still be null.
    for (const auto& label : {linkTitle_, linkDescription_}) {
        if (label) {
            label->setLinkColor(link);
        }
    }
}
