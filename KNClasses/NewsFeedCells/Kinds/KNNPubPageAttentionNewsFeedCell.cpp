/*
 * Shows that someone follows a public page, with the page's name as a tappable title and its
 * picture below. cellHeight and setObject walk down the row with the same steps, the header, then
 * the name if there is one, then a picture block of fixed height, so a change to one needs the
 * same change in the other. A tap on the picture and a selection of the row end in the same
 * report.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNPubPageAttentionNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNPubPageAttentionFeedItem.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<KNNPubPageAttentionNewsFeedCell>
KNNPubPageAttentionNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNPubPageAttentionNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

// An empty name measures as zero. Both the row height and the title frame use this size, so they
// agree on how far the picture moves down.
gfx::Size KNNPubPageAttentionNewsFeedCell::pageNameSize(const std::string& name) {
    const auto font = KCResManager::sharedInstance()->fontForKey(kPageNameStyleKey);
    return name.empty() ? gfx::Size{}
                        : gfx::TextMeasure::sizeOfLine(name, font.value_or(gfx::Font::boldSystemFont(15)));
}

float KNNPubPageAttentionNewsFeedCell::cellHeight(ui::TableView*, const KNNFeedItemPtr& data, int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNPubPageAttentionFeedItem>(data);
    if (!item) {
        return 6;
    }
    // The picture sits under the header whether or not the member is named, so the row counts the header.
    double y = KNNFeedCellFrame::kHeaderBottom;
    if (!item->pubPageName().empty()) {
        y += pageNameSize(item->pubPageName()).height + KNNFeedCellFrame::kBottomGap;
    }
    return static_cast<float>(y + kPictureBlock + (cellType == 3 ? 0 : KNNFeedCellFrame::kSeparatorHeight));
}

void KNNPubPageAttentionNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNPubPageAttentionFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    const int32_t cellType = newsFeedCellType();
    const double edge = KNNFeedCellFrame::bodyEdge(cellType);
    hidePlusOutsideOwnHome();
    setHeaderAction(item->action());
    double y = KNNFeedCellFrame::kHeaderBottom;
    if (!item->pubPageName().empty()) {
        auto manager = KCResManager::sharedInstance();
        const gfx::Size size = pageNameSize(item->pubPageName());
        const double limit = std::trunc(bounds().width() - edge - 10);
        // A long name is held 10 points short of the right side. In a row 320 wide with an edge of
        // 11 the limit is 299, so a name of 350 gets 299 and one of 120 keeps 120.
        const double width = std::min(size.width, limit);
        if (!pubPageTitle_) {
            pubPageTitle_ =
                KNNTitleControl::create({edge, y, width, size.height}, contentView(), static_cast<int32_t>(limit));
            pubPageTitle_->setTitleControlDelegate(taps());
        }
        // The frame is set on each pass because a reused title still has the size of the previous
        // name.
        pubPageTitle_->setFrame({edge, y, width, size.height});
        if (const auto font = manager->fontForKey(kPageNameStyleKey); font && pubPageTitle_->nameBtn()) {
            pubPageTitle_->nameBtn()->titleLabel()->setFont(*font);
        }
        pubPageTitle_->setUserId(item->sourceID());
        pubPageTitle_->setName(item->pubPageName(), width, std::nullopt);
        if (pubPageTitle_->nameBtn()) {
            pubPageTitle_->nameBtn()->setTitleColor(manager->colorForKey(kPageNameStyleKey), ui::ControlStateNormal);
        }
        y += size.height + KNNFeedCellFrame::kBottomGap;
    }
    if (!photoLayer_) {
        photoLayer_ = KNNPhotoLayer::create();
    }
    const bool main = !item->photoMainUrl().empty();
    // The main photo wins and has its address rewritten by buildWebPUrl; the other photo's address
    // is used as it is. When both are empty the picture is cleared.
    const std::string url = main ? buildWebPUrl(item->photoMainUrl()) : item->photoUrl();
    if (url.empty()) {
        // A reused cell must not show the previous page's picture.
        photoLayer_->clearOldData();
    } else {
        // The cell passes itself as the click delegate, which needs a shared_ptr to own it
        // already, as create ensures.
        photoLayer_->resetWithPhotoURLS({url}, "", edge, y,
                                        std::dynamic_pointer_cast<KNNPhotoLayerClickDelegate>(shared_from_this()));
    }
    contentView()->addSubview(photoLayer_);
    // cellHeight counts the whole picture block, while finishLayout gets a bottom one gap higher,
    // which leaves room for the closing gap.
    finishLayout(y + kPictureBlock - KNNFeedCellFrame::kBottomGap);
}

void KNNPubPageAttentionNewsFeedCell::photoLayerDidClick(const ui::ImageViewPtr&) {
    report(KNNFeedActionCode::SourceOwner);
}

void KNNPubPageAttentionNewsFeedCell::cellDidSelected() {
    // A link that took the touch has set this flag. It is used up here, so this selection reports
    // nothing and the next one works again.
    if (attributeElementClicked()) {
        setAttributeElementClicked(false);
        return;
    }
    // The picture argument is ignored by the handler, so null will do.
    photoLayerDidClick(nullptr);
}
