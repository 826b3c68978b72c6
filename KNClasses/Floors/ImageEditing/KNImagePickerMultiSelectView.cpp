/*
 * Keeps two parallel lists, the entries and their buttons, where one index names the same photo in
 * both. Adding or deleting changes the lists at once; the views follow through animations, and
 * each path ends in layoutScrollView, which recomputes frames, tags and content width from the
 * lists. Button tags carry the index back to the entry on a tap. Since layoutScrollView and the
 * animations take a weak reference through shared_from_this, the strip needs a shared owner before
 * entries are added or removed.
 */
#include "KNClasses/Floors/ImageEditing/KNImagePickerMultiSelectView.h"

#include "core/Skin/KCResManager.h"

#include <algorithm>

KNImagePickerMultiSelectView::KNImagePickerMultiSelectView(const gfx::Rect& frame) : KNView(frame) {
    setBackgroundColor(gfx::Color::whiteColor());
    scrollView_ = ui::ScrollView::create(bounds());
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setScrollsToTop(false);
    scrollView_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(scrollView_);
    addButton_ = ui::Button::create({0, 0, kAddSide, kAddSide});
    addButton_->setBackgroundColor(gfx::Color::clearColor());
    addButton_->setTitleColor(gfx::Color::redColor(), ui::ControlStateNormal);
    addButton_->titleLabel()->setFont(gfx::Font::systemFont(16));
    addButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) {
        if (selectBlock_) {
            selectBlock_(nullptr, true);
        }
    });
    scrollView_->addSubview(addButton_);
    // Runs after addButton_ is made, as it sets that button's images. The geometry comes from
    // adjustScrollViewContentOffset and not layoutScrollView, because shared_from_this has no
    // owner to find inside a constructor.
    changeSkinAction(*KCResManager::sharedInstance());
    adjustScrollViewContentOffset();
}

std::shared_ptr<KNImagePickerMultiSelectView> KNImagePickerMultiSelectView::initWithFrame(const gfx::Rect& frame,
                                                                                          SelectBlock block) {
    auto strip = KNView::make<KNImagePickerMultiSelectView>(frame);
    strip->setSelectBlock(std::move(block));
    return strip;
}

void KNImagePickerMultiSelectView::changeSkinAction(KCResManager& manager) {
    addButton_->setBackgroundImage(manager.imageForKey("imagepicker_add_photo_button_released"),
                                   ui::ControlStateNormal);
    addButton_->setBackgroundImage(manager.imageForKey("imagepicker_add_photo_button_pressed"),
                                   ui::ControlStateHighlighted);
}

// --- Geometry

double KNImagePickerMultiSelectView::itemSide() const {
    return kThumbnailRatio * bounds().height();
}

double KNImagePickerMultiSelectView::contentWidth() const {
    // In a strip 100 high a thumbnail is 64.7 wide, so three entries take 3 * 74.2 + 9.5 + 54 +
    // 11.5 = 297.6.
    return static_cast<double>(items_.size()) * (itemSide() + kGap) + kGap + kAddSide + kAddRightMargin;
}

gfx::Rect KNImagePickerMultiSelectView::frameForButtonAtIndex(size_t index) const {
    const double side = itemSide();
    return {kGap + static_cast<double>(index) * (side + kGap), (scrollView_->bounds().height() - side) / 2, side, side};
}

void KNImagePickerMultiSelectView::adjustFinishButtonFrame() {
    // Measures back from the content's right edge, so the content size must be set first. With
    // three entries in a strip 100 high, x is 297.6 - 54 - 11.5 = 232.1, the slot a fourth
    // thumbnail would take. In a strip lower than the button, y stays at 0.
    const gfx::Size content = scrollView_->contentSize();
    addButton_->setFrame({content.width - kAddSide - kAddRightMargin, std::max(0.0, (content.height - kAddSide) / 2),
                          kAddSide, kAddSide});
}

void KNImagePickerMultiSelectView::adjustScrollViewContentOffset() {
    scrollView_->setContentSize({contentWidth(), bounds().height()});
    adjustFinishButtonFrame();
    // A strip 320 wide and 100 high holds three entries without scrolling (297.6); a fourth makes
    // the content 371.8 and the offset 51.8.
    const double overflow = scrollView_->contentSize().width - scrollView_->bounds().width();
    if (needScrollToEnd_ && overflow > 0) {
        // The add button shows at the right.
        ui::View::animate(kAnimationDuration, [this, overflow] { scrollView_->setContentOffset({overflow, 0}); });
    }
}

// --- Entries

void KNImagePickerMultiSelectView::addItem(KNImagePickerMultiSelectItem item) {
    if (items_.size() >= maxItemsCount_ || indexOfItem(item) != kNotFound) {
        return;
    }
    auto button = ui::Button::create({});
    button->setBackgroundImage(item.previewImage, ui::ControlStateNormal);
    button->setClipsToBounds(true);
    button->layer()->setCornerRadius(kCornerRadius);
    button->addTarget(this, ui::ControlEventTouchUpInside,
                      [this](ui::Control& control) { tappedButton(static_cast<ui::Button&>(control)); });
    // The preview was read above, before this move empties the item. Both lists grow together, as
    // every index is used on both.
    items_.push_back(std::move(item));
    buttons_.push_back(std::move(button));
    addSelectItemButtons();
}

void KNImagePickerMultiSelectView::tappedButton(const ui::Button& button) {
    // Tag 1002 gives index 2. A tag below 1000 wraps to a huge unsigned index, which the range
    // check rejects. The block gets a pointer into items_, valid until the entries change.
    const size_t index = indexForItemButtonTag(button.tag());
    if (selectBlock_ && index < items_.size()) {
        selectBlock_(&items_[index], false);
    }
}

size_t KNImagePickerMultiSelectView::indexOfItem(const KNImagePickerMultiSelectItem& item) const {
    const auto at = std::find(items_.begin(), items_.end(), item);
    return at == items_.end() ? kNotFound : static_cast<size_t>(at - items_.begin());
}

void KNImagePickerMultiSelectView::deleteItem(const KNImagePickerMultiSelectItem& item) {
    // The item is turned into an index before anything is erased, so the caller may pass a
    // reference to an entry of items_ itself.
    if (const size_t index = indexOfItem(item); index != kNotFound) {
        deleteItemAtIndex(index);
    }
}

void KNImagePickerMultiSelectView::deleteItemAtIndex(size_t index) {
    if (index >= items_.size()) {
        return;
    }
    // The remaining tags are stale until layoutScrollView runs: after deleting index 1 of four,
    // the buttons still carry 1000, 1002 and 1003, and a tap on 1002 would report the wrong entry.
    // Touches therefore go off before the lists change.
    scrollView_->setUserInteractionEnabled(false);
    // This copy, captured by both animation blocks, keeps the button alive while it shrinks,
    // although buttons_ no longer holds it.
    auto button = buttons_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    buttons_.erase(buttons_.begin() + static_cast<std::ptrdiff_t>(index));
    std::weak_ptr<KNImagePickerMultiSelectView> weak =
        std::static_pointer_cast<KNImagePickerMultiSelectView>(shared_from_this());
    ui::View::animate(
        kAnimationDuration,
        [button] {
            button->setTransform(gfx::AffineTransform::makeScale(0.01, 0.01));
            button->setAlpha(0);
        },
        [weak, button](bool) {
            button->removeFromSuperview();
            if (const auto self = weak.lock()) {
                self->layoutScrollView();
            }
        });
}

void KNImagePickerMultiSelectView::deleteAllItem() {
    items_.clear();
    buttons_.clear();
    // Walks a copy of the subviews, since removing one changes the scroll view's own list. Going
    // by subviews and not by buttons_ also takes away thumbnails still shrinking from an earlier
    // deletion.
    const auto subviews = scrollView_->subviews();
    for (const auto& subview : subviews) {
        if (subview != addButton_) {
            subview->removeFromSuperview();
        }
    }
    layoutScrollView();
}

// --- Placing

void KNImagePickerMultiSelectView::addSelectItemButtons() {
    // Widens the content and moves the add button first, so the new thumbnail gets a free slot.
    adjustScrollViewContentOffset();
    bool placedNew = false;
    for (size_t index = 0; index < buttons_.size(); ++index) {
        const auto& button = buttons_[index];
        button->setTag(tagForItemButtonAtIndex(index));
        // Thumbnails already in the strip get a fresh tag but keep their frame here;
        // layoutScrollView moves them later if needed.
        if (button->superview() == scrollView_) {
            continue;
        }
        placedNew = true;
        const gfx::Rect frame = frameForButtonAtIndex(index);
        button->setFrame(frame);
        scrollView_->addSubview(button);
        if (index + 1 == buttons_.size()) {
            // The newest thumbnail fades in where it stands, then the strip settles.
            button->setAlpha(0);
            std::weak_ptr<KNImagePickerMultiSelectView> weak =
                std::static_pointer_cast<KNImagePickerMultiSelectView>(shared_from_this());
            ui::View::animate(
                kAnimationDuration,
                [button, frame] {
                    button->setFrame(frame);
                    button->setAlpha(1);
                },
                [weak](bool) {
                    if (const auto self = weak.lock()) {
                        self->layoutScrollView();
                    }
                });
        }
    }
    // With nothing new there is no fade whose completion would settle the strip, so it is laid out
    // directly.
    if (!placedNew) {
        layoutScrollView();
    }
}

// Brings frames, tags, content width and add button in line with the lists inside one animation.
// Its completion is the one place in this class that turns touches back on, so a deletion must
// always end here. The weak reference lets the strip be released while the animation runs.
void KNImagePickerMultiSelectView::layoutScrollView() {
    std::weak_ptr<KNImagePickerMultiSelectView> weak =
        std::static_pointer_cast<KNImagePickerMultiSelectView>(shared_from_this());
    ui::View::animate(
        kAnimationDuration,
        [this] {
            for (size_t index = 0; index < buttons_.size(); ++index) {
                buttons_[index]->setFrame(frameForButtonAtIndex(index));
                buttons_[index]->setTag(tagForItemButtonAtIndex(index));
            }
            adjustScrollViewContentOffset();
        },
        [weak](bool) {
            if (const auto self = weak.lock()) {
                self->scrollView_->setUserInteractionEnabled(true);
            }
        });
}

void KNImagePickerMultiSelectView::makeItemVisibleAtIndex(size_t index) {
    if (index >= buttons_.size()) {
        return;
    }
    const gfx::Rect frame = buttons_[index]->frame();
    const double width = scrollView_->bounds().width();
    // Example: width 320, six entries in a strip 100 high, content 520.2. Index 3 has its middle
    // at 264.45 and gets offset 104.45; index 5 would get 252.85 and is held to 200.2; index 0
    // would be negative and gets 0. The lower bound comes last, so content narrower than the strip
    // also gives 0.
    double offset = frame.x() + frame.width() / 2 - width / 2;
    offset = std::min(offset, scrollView_->contentSize().width - width);
    offset = std::max(offset, 0.0);
    scrollView_->setContentOffset({offset, 0}, false);
}
