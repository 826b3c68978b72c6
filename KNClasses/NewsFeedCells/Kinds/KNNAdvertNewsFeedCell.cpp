/*
 * Fills a strip of fixed height with a picture view that the advert item itself carries, and
 * reports taps on it to the table's delegate. The base class's setObject is bypassed, so the item
 * is kept in advert_, and both kinds of tap go through send with that item. The data type decides
 * two things: whether a close button is shown, and which code a tap on the strip reports.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNAdvertNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNAdvertFeedItem.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

std::shared_ptr<KNNAdvertNewsFeedCell> KNNAdvertNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNAdvertNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

void KNNAdvertNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    auto item = std::dynamic_pointer_cast<KNNAdvertFeedItem>(data);
    if (!item) {
        return;
    }
    // The strip has no header: the base fill is not used.
    advert_ = std::move(item);
    // The row may still hold another advert's view, and a relation bar must not inherit the close
    // button. The button itself survives in closeBtn_ and is added again when needed.
    contentView()->removeAllSubviews();
    const double width = bounds().width();
    // The top view wins when the item has both; with neither, the strip stays blank but keeps its
    // height.
    advertView_ = advert_->topAdvertView() ? advert_->topAdvertView() : advert_->bottomAdvertView();
    if (advertView_) {
        advertView_->setFrame({0, 0, width, kHeight});
        contentView()->addSubview(advertView_);
    }
    if (advert_->dataType() != KNNAdvertFeedItem::kDataTypeRelationBar) {
        if (!closeBtn_) {
            const auto image = KCResManager::sharedInstance()->imageForKey("feed_adver_close");
            const gfx::Size size = image ? image->size() : gfx::Size{24, 24};
            closeBtn_ = ui::Button::create({0, 0, size.width, size.height});
            closeBtn_->setImage(image, ui::ControlStateNormal);
            // The cell owns the button, so the handler holds the cell weakly to avoid a cycle of
            // ownership.
            closeBtn_->addTarget(
                this, ui::ControlEventTouchUpInside,
                base::bindWeak(this, [](KNNAdvertNewsFeedCell& self, ui::Control&) { self.closeButtonAction(); }));
        }
        // The position is set on each fill because the width can change: a button 24 wide in a 320
        // row sits at x 296.
        gfx::Rect close = closeBtn_->frame();
        close.origin = {width - close.width(), 0};
        closeBtn_->setFrame(close);
        contentView()->addSubview(closeBtn_);
    }
    gfx::Rect own = frame();
    own.size.height = kHeight;
    setFrame(own);
}

// Without a delegate, or before the first advert is set, a tap has no effect.
void KNNAdvertNewsFeedCell::send(KNNFeedActionCode code) {
    if (auto delegate = newsFeedTableCellDelegate(); delegate && advert_) {
        delegate->newsFeedTableCellAction(static_cast<int32_t>(code), advert_);
    }
}

void KNNAdvertNewsFeedCell::closeButtonAction() {
    send(KNNFeedActionCode::AdvertClose);
}

// A tap already taken by a text element is swallowed once: clearing the flag lets the next tap
// report the advert.
void KNNAdvertNewsFeedCell::cellDidSelected() {
    if (attributeElementClicked()) {
        setAttributeElementClicked(false);
        return;
    }
    send(advert_ && advert_->dataType() == KNNAdvertFeedItem::kDataTypeRelationBar ? KNNFeedActionCode::RelationshipBar
                                                                                   : KNNFeedActionCode::Advert);
}
