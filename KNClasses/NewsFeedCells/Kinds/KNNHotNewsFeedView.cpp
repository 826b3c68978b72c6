/*
 * Shows one record of a card on a page of fixed size and passes that record on when the page is
 * tapped. create makes the badge once and calls fill; showRecord swaps the card and index and
 * calls fill again on the same subviews. fill therefore has to bring the thumbnail and each label
 * to what the new record asks for, including removing those it has no content for. It reads the
 * record without a bounds check, so both callers check the index first.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNHotNewsFeedView.h"

#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/OptionalSubview.h"

#include <functional>

namespace {

constexpr double kHotNewsFeedPageWidth = 280;
constexpr double kHotNewsFeedPageHeight = 110;
constexpr double kHotNewsFeedIconSide = 24;

// A label of the page, on one line cut at its tail unless told otherwise.
ui::LabelPtr KNNHotNewsFeedViewLabel(double fontSize, double grey, gfx::TextAlignment alignment) {
    // The grey is given on a scale of 0 to 255: 33 becomes about 0.13.
    auto label = ui::Label::create();
    label->setFont(gfx::Font::systemFont(fontSize));
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    label->setTextAlignment(alignment);
    label->setTextColor(gfx::Color::white(grey / 255));
    return label;
}

// The label's text, at the size it takes within the box.
gfx::Size KNNHotNewsFeedViewText(ui::Label& label, const std::string& text, gfx::Size box) {
    label.setText(text);
    // Measured with the label's own font and the same cut at the tail, so a frame of this size
    // fits what the label draws.
    return gfx::TextMeasure::size(text, label.font(), box, gfx::LineBreakMode::TruncateTail);
}

// The label when there is text for it (made the first time and put above `below`, or in front when none),
// none otherwise.
void KNNHotNewsFeedViewLine(ui::View& page, ui::LabelPtr& label, const std::string& text,
                            const std::function<ui::LabelPtr()>& make, const ui::ViewPtr& below) {
    // Callers test the label afterwards: a null one means there was no text, and nothing is
    // measured or placed.
    ui::keepSubviewWhile(!text.empty(), label, make, [&](const ui::LabelPtr& line) {
        if (below) {
            page.insertSubviewAbove(line, below);
        } else {
            page.addSubview(line);
        }
    });
}

} // namespace

// --- Badge

KNNIconView::KNNIconView(const gfx::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clearColor());
}

void KNNIconView::setBackgroundImage(gfx::ImagePtr image) {
    backgroundImage_ = std::move(image);
    // drawRect paints both pictures itself, so a new one shows only after a redraw.
    setNeedsDisplay();
}

void KNNIconView::setImageIcon(gfx::ImagePtr icon) {
    imageIcon_ = std::move(icon);
    setNeedsDisplay();
}

// The background goes down first and the icon over it. In a 24-point square the icon gets 24 - 8 =
// 16 points a side. Either picture may be null and is then skipped, so the badge can show its
// background alone.
void KNNIconView::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    if (backgroundImage_) {
        context.drawImage(*backgroundImage_, rect);
    }
    if (imageIcon_) {
        context.drawImage(*imageIcon_, {rect.x() + 4, rect.y() + 4, rect.width() - 8, rect.height() - 8});
    }
}

// --- Page

std::shared_ptr<KNNHotNewsFeedView> KNNHotNewsFeedView::create(const std::shared_ptr<KNNSocialGraphicFeedItem>& item,
                                                               size_t index) {
    if (!item || !item->newsfeedrecords() || index >= item->newsfeedrecords()->size()) {
        return nullptr;
    }
    auto page = std::make_shared<KNNHotNewsFeedView>(item, index);
    // The badge sits in the bottom left corner, its top at 110 - 24 = 86. It must exist before
    // fill runs, which sets its icon unchecked and stacks the labels above it.
    page->icon_ = std::make_shared<KNNIconView>(
        gfx::Rect{0, kHotNewsFeedPageHeight - kHotNewsFeedIconSide, kHotNewsFeedIconSide, kHotNewsFeedIconSide});
    page->icon_->setBackgroundImage(KCResManager::sharedInstance()->imageForKey("icon_background"));
    page->addSubview(page->icon_);
    page->fill();
    return page;
}

bool KNNHotNewsFeedView::showRecord(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index) {
    if (!item || !item->newsfeedrecords() || index >= item->newsfeedrecords()->size()) {
        return false;
    }
    item_ = item;
    index_ = index;
    // The index sets the page's place in the row: index 2 starts at 576, and 8 points stay free
    // between neighbouring pages.
    setFrame({static_cast<double>(index) * kPageStride, 0, kHotNewsFeedPageWidth, kHotNewsFeedPageHeight});
    fill();
    return true;
}

// Sets only the frame and the data. icon_ is still null here; create adds it before the first
// fill.
KNNHotNewsFeedView::KNNHotNewsFeedView(std::shared_ptr<KNNSocialGraphicFeedItem> item, size_t index)
    : ui::View({static_cast<double>(index) * kPageStride, 0, kHotNewsFeedPageWidth, kHotNewsFeedPageHeight}),
      item_(std::move(item)), index_(index) {
    setBackgroundColor(gfx::Color::clearColor());
}

// Kinds count from 1 and the table from 0, so kind 3 reads the third entry at index 2. The range
// check keeps the index inside the table, and the null it returns for other kinds clears the icon
// of a reused badge.
gfx::ImagePtr KNNHotNewsFeedView::getIconImage(int32_t sourceType) {
    static constexpr const char* kIcons[] = {"blog_icon", "video_icon", "albumn_icon", "audio_albumn_icon"};
    if (sourceType < 1 || sourceType > 4) {
        return nullptr;
    }
    return KCResManager::sharedInstance()->imageForKey(kIcons[sourceType - 1]);
}

void KNNHotNewsFeedView::fill() {
    const base::Value& record = (*item_->newsfeedrecords())[index_];
    // x becomes the left edge of the title and text: 10 without a thumbnail, 110 + 10 = 120 with
    // one.
    double x = 0;
    if (const std::string thumb = KNNNewsFeedItemBase::textForKey("img_thumb", record); thumb.empty()) {
        UIImageViewWebCache::dropImageView(imageView_);
    } else {
        if (!imageView_) {
            imageView_ = ui::ImageView::create({0, 0, kHotNewsFeedPageHeight, kHotNewsFeedPageHeight});
            // Aspect fill can make the picture larger than its square; clipping keeps it from
            // running under the texts.
            imageView_->setClipsToBounds(true);
            imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
            if (const auto colour = KCResManager::sharedInstance()->colorForKey("_imageViewDefaultBgColor")) {
                imageView_->setBackgroundColor(*colour);
            }
            // Goes to the back, because the badge is already on the page and has to stay in front
            // of the thumbnail.
            insertSubview(imageView_, 0);
        }
        x = kHotNewsFeedPageHeight;
        UIImageViewWebCache::setImageWithURL(imageView_, thumb);
    }
    icon_->setImageIcon(getIconImage(KNNNewsFeedItemBase::intForKey("source_type", record)));
    x += 10;

    // Stays 0 without a title, which moves the text up: it starts at 8 + 15 + 4 = 27 under a title
    // 15 high, and at 12 under none.
    double titleHeight = 0;
    const std::string title = KNNNewsFeedItemBase::stringForKey("title", record);
    KNNHotNewsFeedViewLine(
        *this, title_, title, [] { return KNNHotNewsFeedViewLabel(14, 33, gfx::TextAlignment::Left); }, icon_);
    if (title_) {
        const gfx::Size size = KNNHotNewsFeedViewText(*title_, title, {150, 15});
        title_->setFrame({x, 8, size.width, size.height});
        titleHeight = size.height;
    }
    const std::string explain = KNNNewsFeedItemBase::stringForKey("explain", record);
    KNNHotNewsFeedViewLine(
        *this, content_, explain,
        [] {
            auto label = KNNHotNewsFeedViewLabel(11, 80, gfx::TextAlignment::Left);
            // Zero lifts the limit on lines; the 60-point box used for measuring caps the height
            // instead.
            label->setNumberOfLines(0);
            return label;
        },
        title_ ? ui::ViewPtr(title_) : ui::ViewPtr(icon_));
    if (content_) {
        const gfx::Size size = KNNHotNewsFeedViewText(*content_, explain, {150, 60});
        content_->setFrame({x, 8 + titleHeight + 4, size.width, size.height});
    }
    const std::string name = KNNNewsFeedItemBase::stringForKey("user_name", record);
    KNNHotNewsFeedViewLine(
        *this, nameLabel_, name, [] { return KNNHotNewsFeedViewLabel(11, 33, gfx::TextAlignment::Right); }, nullptr);
    if (nameLabel_) {
        const gfx::Size size = KNNHotNewsFeedViewText(*nameLabel_, name, {150, 11});
        // Right edge 10 in from the page's, bottom edge 7 above its bottom.
        nameLabel_->setFrame({270 - size.width, 103 - size.height, size.width, size.height});
    }
}

// Draws the thin frame around the page. The colour is looked up on each draw, so changeSkin only
// has to ask for a redraw; a skin without the colour gives no frame.
void KNNHotNewsFeedView::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    if (const auto colour = KCResManager::sharedInstance()->colorForKey("_newsFeedShareLeftLine")) {
        context.setStrokeColor(*colour);
        context.strokeRect(rect);
    }
}

// Without a live delegate the tap ends here and is not counted either.
void KNNHotNewsFeedView::touchesEnded(const ui::TouchSet&, const ui::Event&) {
    const auto delegate = delegate_.lock();
    if (!delegate || !item_->newsfeedrecords() || index_ >= item_->newsfeedrecords()->size()) {
        return;
    }
    const base::Value& record = (*item_->newsfeedrecords())[index_];
    // The record is copied into a new card of one entry, so the receiver does not get the page's
    // whole card.
    auto single = std::make_shared<KNNSocialGraphicFeedItem>(0);
    single->setNewsfeedrecords(base::Array{record});
    delegate->newsFeedTableCellAction(kOpenHotFeedAction, single);
    // Counted only when the id reads as an integer; the delegate has been called by then in either
    // case.
    if (const auto id = record.find("source_id").asInt64()) {
        KNStatistician::sharedStatistican()->addRecordWithIdentifier("headline", base::Array{"1"}, std::to_string(*id),
                                                                     false);
    }
}
