/*
 * Shows one record of a feed item as a page in a row of pages, and reports taps as codes to a
 * handler. The factory checks the record, builds the button once, then fills in what depends on
 * the record; a page can later be refilled for another record through the same fill step. Picture
 * and text lines exist only while the record has content for them, so they can be null at any
 * time. After the first reported tap the page is tied to its record, because the handler may still
 * answer through handleDealResult.
 */
#include "KNClasses/Floors/GroupsShared/KNNLBSGroupRecommendedView.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"
#include "platform/ui/OptionalSubview.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>

namespace {

// One line cut at its tail, at most the box's size: made when there is text for it and placed in the box,
// above `below` when given; none without text.
void recommendedGroupLine(ui::View& page, ui::LabelPtr& label, const std::string& text, const gfx::Font& font,
                          const gfx::Color& colour, const gfx::Rect& box, const ui::ViewPtr& below) {
    const auto make = [&] {
        auto line = ui::Label::create();
        line->setFont(font);
        line->setTextColor(colour);
        line->setBackgroundColor(gfx::Color::clearColor());
        line->setNumberOfLines(1);
        line->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        return line;
    };
    // Without a view to sit above, the line goes to the very back, so it does not cover the
    // button.
    const auto place = [&](const ui::LabelPtr& line) {
        if (below) {
            page.insertSubviewAbove(line, below);
        } else {
            page.insertSubview(line, 0);
        }
    };
    // False means there is no text and so no line to show; the label must not be used after that.
    if (!ui::keepSubviewWhile(!text.empty(), label, make, place)) {
        return;
    }
    label->setText(text);
    // The frame shrinks to the measured text but not beyond the box: in a box of 170 by 16, a text
    // measured at 60 by 19 gets a label of 60 by 16.
    const gfx::Size size = gfx::TextMeasure::size(text, font, box.size);
    label->setFrame({box.x(), box.y(), std::min(size.width, box.width()), std::min(size.height, box.height())});
}

} // namespace

// The checks run before construction because build reads the record at once, without checks of its
// own. A caller must be ready for a null result.
std::shared_ptr<KNNLBSGroupRecommendedView>
KNNLBSGroupRecommendedView::initWithItem(std::shared_ptr<KNNSocialGraphicFeedItem> item, size_t index) {
    if (!item || !item->newsfeedrecords() || index >= item->newsfeedrecords()->size()) {
        return nullptr;
    }
    auto card = std::make_shared<KNNLBSGroupRecommendedView>(std::move(item), index);
    card->build();
    return card;
}

// The index alone sets the page's place: index 2 puts it at x = 556, and the stride of 278 leaves
// a gap of 8 after each page of 270.
KNNLBSGroupRecommendedView::KNNLBSGroupRecommendedView(std::shared_ptr<KNNSocialGraphicFeedItem> item, size_t index)
    : ui::View({static_cast<double>(index) * kPageStride, 0, kPageWidth, kPageHeight}), item_(std::move(item)),
      index_(index) {}

// All checks come before the first change, so a refused call leaves item, index, frame and
// subviews as they were.
bool KNNLBSGroupRecommendedView::showRecord(std::shared_ptr<KNNSocialGraphicFeedItem> item, size_t index) {
    if (reported_ || !item || !item->newsfeedrecords() || index >= item->newsfeedrecords()->size()) {
        return false;
    }
    item_ = std::move(item);
    index_ = index;
    setFrame({static_cast<double>(index) * kPageStride, 0, kPageWidth, kPageHeight});
    fill();
    return true;
}

// Runs once for each page. The button has to exist before skinButton and fill, which both use it
// without a check.
void KNNLBSGroupRecommendedView::build() {
    setBackgroundColor(gfx::Color::clearColor());
    const auto manager = KCResManager::sharedInstance();
    attentionButton_ = ui::Button::create({197, 44, 65, 28});
    skinButton();
    attentionButton_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button_disable"),
        ui::ControlStateDisabled);
    manager->setButton(attentionButton_.get(), "10ButtonLittleHightLight", false);
    attentionButton_->titleLabel()->setFont(gfx::Font::systemFont(11));
    attentionButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNLBSGroupRecommendedView& card, ui::Control&) { card.attentionButtonAction(); }));
    addSubview(attentionButton_);
    fill();
}

// Must leave no trace of an earlier record, since it also serves pages that are made over: each
// part is either set anew or dropped. It relies on the caller having checked item_ and index_.
void KNNLBSGroupRecommendedView::fill() {
    const base::Value& record = (*item_->newsfeedrecords())[index_];
    type_ = static_cast<int32_t>(KNNNewsFeedItemBase::intForKey("type", record));
    if (const std::string url = KNNNewsFeedItemBase::stringForKey("main_url", record); url.empty()) {
        UIImageViewWebCache::dropImageView(imageView_);
    } else {
        if (!imageView_) {
            imageView_ = ui::ImageView::create({0, 0, 80, 80});
            imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
            imageView_->setClipsToBounds(true);
            imageView_->setBackgroundColor(KCResManager::sharedInstance()
                                               ->colorForKey("_imageViewDefaultBgColor")
                                               .value_or(gfx::Color::lightGrayColor()));
            // Index 0 puts a picture made late, on a refill, behind the lines and the button that
            // are already there.
            insertSubview(imageView_, 0);
        }
        UIImageViewWebCache::setImageWithURL(imageView_, url);
    }
    recommendedGroupLine(*this, nameLabel_, KNNNewsFeedItemBase::stringForKey("user_name", record),
                         gfx::Font::systemFont(16), gfx::Color::blackColor(), {90, 5, 170, 16}, imageView_);
    // Stacks above the name, or above the picture when there is no name; with neither, the null
    // pointer sends the line to the back.
    recommendedGroupLine(*this, content_, KNNNewsFeedItemBase::stringForKey("explanation", record),
                         gfx::Font::systemFont(12), gfx::Color::white(0.5), {90, 31, 170, 13},
                         nameLabel_ ? ui::ViewPtr(nameLabel_) : ui::ViewPtr(imageView_));
    // Undoes the title and disabled state that handleDealResult may have left on the button.
    attentionButton_->setTitle(std::string(kJoinTitle), ui::ControlStateNormal);
    attentionButton_->setEnabled(true);
}

void KNNLBSGroupRecommendedView::skinButton() {
    attentionButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30"),
                                         ui::ControlStateNormal);
    attentionButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30_hl"),
                                         ui::ControlStateHighlighted);
}

// The button's normal title is the state that picks the action, so a changed title changes what a
// tap does. Any title other than the join and chat ones, such as the applied one, reports nothing.
void KNNLBSGroupRecommendedView::attentionButtonAction() {
    const std::string title = attentionButton_->titleForState(ui::ControlStateNormal).value_or("");
    if (title == kJoinTitle) {
        handleAction(kJoinAction);
    } else if (title == kChatTitle) {
        handleAction(kChatAction);
    }
}

void KNNLBSGroupRecommendedView::touchesEnded(const ui::TouchSet&, const ui::Event&) {
    handleAction(kOpenAction);
}

void KNNLBSGroupRecommendedView::handleAction(int32_t code) {
    // The record may have gone from the item since the card was built.
    if (!delegate_ || !item_->newsfeedrecords() || index_ >= item_->newsfeedrecords()->size()) {
        return;
    }
    // Set before the handler runs, so that a showRecord call made from inside the handler is
    // already refused. Nothing in this class clears it again.
    reported_ = true;
    delegate_(code, item_, index_, *this);
}

// A result of 0 or less leaves the button as it is, so the user can tap it again.
void KNNLBSGroupRecommendedView::handleDealResult(int32_t result) {
    if (result < 1) {
        return;
    }
    attentionButton_->setTitle(std::string(kAppliedTitle), ui::ControlStateNormal);
    attentionButton_->setEnabled(false);
}

// The border colour is looked up at each drawing; a skin that has no such colour gives no border.
void KNNLBSGroupRecommendedView::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    if (const auto colour = KCResManager::sharedInstance()->colorForKey("_newsFeedShareLeftLine")) {
        context.setStrokeColor(*colour);
        context.strokeRect(rect);
    }
}

void KNNLBSGroupRecommendedView::changeSkin(KCResManager&) {
    // Makes drawRect run again, which is how the border picks up the new skin's colour.
    setNeedsDisplay();
    skinButton();
}
