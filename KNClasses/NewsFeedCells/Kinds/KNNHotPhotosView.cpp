/*
 * Shows one record of a hot-photos card as a page in a row, or the closing page that leads on to a
 * further screen. build makes the fixed subviews once, and fill then puts in the record's picture,
 * voice icon and texts; showRecord reuses a page by running fill alone. The card is held weakly,
 * and record() does the checks on card, index and entry for the other methods. styleLabels sets
 * colours and fonts and then places the labels, so it runs after each change of text or skin.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNHotPhotosView.h"

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedImageRules.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNIntroduceFeedsViewController.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "platform/base/Log.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <cmath>

namespace {

constexpr gfx::Rect kHotPhotosThumbFrame{26, 9, 67, 67};
constexpr double kHotPhotosTextX = 107;

ui::LabelPtr hotPhotosLabel(std::string text, gfx::LineBreakMode mode) {
    auto label = ui::Label::create();
    label->setText(std::move(text));
    label->setTextAlignment(gfx::TextAlignment::Left);
    label->setLineBreakMode(mode);
    label->setNumberOfLines(0);
    return label;
}

// A key the skin lacks leaves the label's present value as it is.
void hotPhotosStyle(ui::Label& label, KCResManager& manager, std::string_view colourKey, std::string_view fontKey) {
    if (const auto colour = manager.colorForKey(colourKey)) {
        label.setTextColor(*colour);
    }
    if (const auto font = manager.fontForKey(fontKey)) {
        label.setFont(*font);
    }
    if (const auto background = manager.colorForKey("_hotRecNewsFeedBackground")) {
        label.setBackgroundColor(*background);
    }
}

// Places the label at (x, y) at the size of its text within the box.
void hotPhotosPlace(ui::Label& label, double y, gfx::Size box) {
    // Depends on the label's text and font, so both have to be set before the label is placed.
    const gfx::Size size = gfx::TextMeasure::size(label.text(), label.font(), box, label.lineBreakMode());
    label.setFrame({kHotPhotosTextX, y, size.width, size.height});
}

} // namespace

// On a screen 320 wide the gap is 320 - 53 - 242 - 15 = 10, which makes the stride 267. Without a
// screen width it is -310, the value the formula gives for 0.
double KNNHotPhotosView::gap() {
    const double width = gfx::Screen::size().width;
    return width > 0 ? std::trunc(width - 53 - 242 - 15) : -310;
}

double KNNHotPhotosView::pageStride() {
    return gap() + 257;
}

std::shared_ptr<KNNHotPhotosView> KNNHotPhotosView::create(const std::shared_ptr<KNNSocialGraphicFeedItem>& item,
                                                           size_t index, bool isEnd) {
    auto page = std::make_shared<KNNHotPhotosView>(item, index, isEnd);
    page->build();
    return page;
}

// The row is shifted left by one gap: with a gap of 10, pages 0, 1 and 2 start at -10, 257 and
// 524. showRecord repeats this formula, and the two must stay alike.
KNNHotPhotosView::KNNHotPhotosView(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index, bool isEnd)
    : ui::View({static_cast<double>(index) * pageStride() - gap(), 0, kPageWidth, kPageHeight}), item_(item),
      index_(index), isEnd_(isEnd) {}

// Null for the closing page, a card that is gone, an index past the end or an entry that is no
// dictionary. The pointer reaches into the card's own array, so it is good only while the card
// lives and keeps those records.
const base::Value* KNNHotPhotosView::record() const {
    const auto item = item_.lock();
    if (isEnd_ || !item || !item->newsfeedrecords() || index_ >= item->newsfeedrecords()->size()) {
        return nullptr;
    }
    const base::Value& entry = (*item->newsfeedrecords())[index_];
    return entry.isDictionary() ? &entry : nullptr;
}

// The two kinds of page have different subviews, so a page cannot change from one to the other.
// Only that mismatch returns false; an index without a record still succeeds and is filled from an
// empty entry.
bool KNNHotPhotosView::showRecord(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index, bool isEnd) {
    if (isEnd != isEnd_) {
        return false;
    }
    item_ = item;
    index_ = index;
    setFrame({static_cast<double>(index) * pageStride() - gap(), 0, kPageWidth, kPageHeight});
    fill();
    return true;
}

void KNNHotPhotosView::build() {
    auto manager = KCResManager::sharedInstance();
    if (const auto background = manager->colorForKey("_hotRecNewsFeedBackground")) {
        setBackgroundColor(*background);
    }
    if (isEnd_) {
        hotview_ = ui::ImageView::create(kHotPhotosThumbFrame);
        hotview_->setImage(manager->imageForKey("hot_photos_more"));
        // The tag tells changeSkinAction that this picture belongs to the skin, not to a record.
        hotview_->setTag(kMoreTag);
        addSubview(hotview_);
        moreLabel_ = hotPhotosLabel(std::string(kMoreText), gfx::LineBreakMode::WordWrap);
        styleLabels(*manager);
        addSubview(moreLabel_);
        return;
    }
    // Shares the thumbnail's top left corner and is 5 points larger, so it shows along the right
    // and bottom edges. It is added first to lie behind the thumbnail.
    photoLayerImage_ = ui::ImageView::create({26, 9, 72, 72});
    photoLayerImage_->setImage(manager->imageForKey("hot_photos_photolayer"));
    addSubview(photoLayerImage_);
    hotview_ = ui::ImageView::create(kHotPhotosThumbFrame);
    addSubview(hotview_);
    explainLabel_ = hotPhotosLabel({}, gfx::LineBreakMode::TruncateMiddle);
    fromNameLabel_ = hotPhotosLabel({}, gfx::LineBreakMode::TruncateMiddle);
    addSubview(explainLabel_);
    addSubview(fromNameLabel_);
    fill();
}

void KNNHotPhotosView::fill() {
    if (isEnd_) {
        return; // the closing page shows nothing of a record
    }
    auto manager = KCResManager::sharedInstance();
    // A named object, because entry may refer to it until the end of the method.
    const base::Value empty(base::Dictionary{});
    const base::Value& entry = record() ? *record() : empty;

    // As a new thumbnail: no picture, no backdrop, until this record's comes.
    hotview_->setContentMode(ui::ContentMode::ScaleToFill);
    hotview_->setBackgroundColor(std::nullopt);
    // The load may finish after the page is gone; the weak pointer keeps it from holding the view,
    // and the callback then does nothing.
    const std::weak_ptr<ui::ImageView> thumb = hotview_;
    UIImageViewWebCache::setImageWithURL(
        hotview_, KNNNewsFeedItemBase::textForKey("img_thumb", entry),
        [thumb](const gfx::ImagePtr& image) {
            const auto view = thumb.lock();
            if (!view || !image) {
                return;
            }
            view->setImage(KNNNewsFeedImageRules::zoomImageWithImage(image, 2, {67, 67}));
            // The loaded picture is centred at its own size rather than stretched, and the colour
            // set next shows wherever it does not reach.
            view->setContentMode(ui::ContentMode::Center);
            if (const auto colour = KCResManager::sharedInstance()->colorForKey("_newsFeedPhotoLoadBackgroud")) {
                view->setBackgroundColor(*colour);
            }
        },
        [](const std::optional<net::Error>& error) {
            base::log(base::LogLevel::Error,
                      "ERROR::" + (error ? error->localizedDescription() : std::string("image")));
        });

    // The key's presence alone decides; its value is not read. A reused page may still carry the
    // icon of its last record, so it is removed, kept or made as this record needs.
    if (!entry.contains("voice")) {
        if (voiceIcon_) {
            voiceIcon_->removeFromSuperview();
            voiceIcon_.reset();
        }
    } else if (!voiceIcon_) {
        voiceIcon_ = ui::ImageView::create({26, 9, 24, 24});
        voiceIcon_->setImage(manager->imageForKey("hot_voice_photos_icon"));
        // Over the thumbnail, under the texts.
        insertSubviewAbove(voiceIcon_, hotview_);
    }
    explainLabel_->setText(KNNNewsFeedItemBase::stringForKey("album_name", entry));
    fromNameLabel_->setText("来自:" + KNNNewsFeedItemBase::stringForKey("user_name", entry));
    // Comes last because it sizes the labels to the texts just set.
    styleLabels(*manager);
}

// Which labels exist depends on the kind of page, so each is checked and one method serves both
// kinds.
void KNNHotPhotosView::styleLabels(KCResManager& manager) {
    if (moreLabel_) {
        hotPhotosStyle(*moreLabel_, manager, "_hotRecNewsFeedMore", "_hotRecNewsFeedMore");
        hotPhotosPlace(*moreLabel_, 40, {100, 40});
    }
    if (explainLabel_) {
        hotPhotosStyle(*explainLabel_, manager, "_newsFeedPersonName", "_hotRecNewsFeedExplain");
        hotPhotosPlace(*explainLabel_, 30, {130, 15});
    }
    if (fromNameLabel_) {
        hotPhotosStyle(*fromNameLabel_, manager, "_hotRecNewsFeedUserName", "_hotRecNewsFeedUserName");
        // Placed after the album name, whose height pushes it down: a name 15 high puts this line
        // at 55.
        hotPhotosPlace(*fromNameLabel_, (explainLabel_ ? explainLabel_->frame().height() : 0) + 40, {140, 15});
    }
}

// Refreshes what comes from the skin without running fill, so the record's picture is not
// requested again.
void KNNHotPhotosView::changeSkinAction(KCResManager& manager) {
    if (const auto background = manager.colorForKey("_hotRecNewsFeedBackground")) {
        setBackgroundColor(*background);
    }
    styleLabels(manager);
    if (photoLayerImage_) {
        photoLayerImage_->setImage(manager.imageForKey("hot_photos_photolayer"));
    }
    if (voiceIcon_) {
        voiceIcon_->setImage(manager.imageForKey("hot_voice_photos_icon"));
    }
    // Only the closing page's picture is tagged in build; without this check a record's photo
    // would be replaced by the skin's.
    if (hotview_ && hotview_->tag() != 0) {
        hotview_->setImage(manager.imageForKey("hot_photos_more"));
    }
}

void KNNHotPhotosView::touchesEnded(const ui::TouchSet&, const ui::Event&) {
    // Held until the method returns, which also keeps the entry from record() valid below.
    const auto item = item_.lock();
    if (!item) {
        return;
    }
    const std::string feedId = std::to_string(item->feedId());
    const std::string page = KNPageIdentity::pageIDWithSource(*this);
    if (isEnd_) {
        KNStatistician::sharedStatistican()->addRecordWithIdentifier(
            "hotFeedClick", base::Array{page, feedId, "0", "3"}, std::nullopt, false);
        KNNavigation::pushViewController(KNNIntroduceFeedsViewController::withCardItem(item, weak_from_this()), *this);
        return;
    }
    const base::Value* entry = record();
    // A card that is still there but has no usable entry at this index: the tap is neither counted
    // nor followed.
    if (!entry) {
        return;
    }
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("hotFeedClick", base::Array{page, feedId, "0", "1"},
                                                                 std::nullopt, false);
    KNNIntroduceFeedsViewController::turnToPhotoViewController(KNNNewsFeedItemBase::longLongForKey("user_id", *entry),
                                                               KNNNewsFeedItemBase::longLongForKey("photo_id", *entry),
                                                               std::nullopt, std::nullopt);
}
