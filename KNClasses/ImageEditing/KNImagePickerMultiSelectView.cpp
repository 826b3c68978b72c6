/*
 * Keeps two parallel lists, the items and their buttons, which addItem and deleteAllItem change
 * together and then ask for a new layout. Nothing is placed until layoutSubviews runs: it sets
 * every frame, decides whether the add button shows and carries out a pending scroll to the end.
 * Taps run through tapped() to the select block, if one is set.
 */
#include "KNClasses/ImageEditing/KNImagePickerMultiSelectView.h"

#include "core/Skin/KCResManager.h"

KNImagePickerMultiSelectView::KNImagePickerMultiSelectView(const gfx::Rect& frame) : KNView(frame) {
    scrollView_ = ui::ScrollView::create(bounds());
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(scrollView_);
    addButton_ = ui::Button::create({0, 0, kItemSide, kItemSide});
    // The size is read when the tap comes, not when the button is made, so the index is the one
    // the next item will get.
    addButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { tapped(items_.size(), true); });
    scrollView_->addSubview(addButton_);
    changeSkinAction(*KCResManager::getInstance());
}

void KNImagePickerMultiSelectView::changeSkinAction(KCResManager& manager) {
    addButton_->setImage(manager.imageForKey("imagepicker_add_photo_button_released"), ui::ControlStateNormal);
    addButton_->setImage(manager.imageForKey("imagepicker_add_photo_button_pressed"), ui::ControlStateHighlighted);
}

void KNImagePickerMultiSelectView::deleteAllItem() {
    for (const auto& button : itemButtons_) {
        button->removeFromSuperview();
    }
    itemButtons_.clear();
    items_.clear();
    setNeedsLayout();
}

void KNImagePickerMultiSelectView::addItem(KNImagePickerMultiSelectItem item) {
    auto button = ui::Button::create({0, 0, kItemSide, kItemSide});
    button->setImage(item.previewImage, ui::ControlStateNormal);
    button->setClipsToBounds(true);
    // Taken before the push, so it is the new item's own position. The captured number stays right
    // because items are only appended or all removed together.
    const size_t index = items_.size();
    button->addTarget(this, ui::ControlEventTouchUpInside, [this, index](ui::Control&) { tapped(index, false); });
    scrollView_->addSubview(button);
    itemButtons_.push_back(std::move(button));
    items_.push_back(std::move(item));
    setNeedsLayout();
}

void KNImagePickerMultiSelectView::tapped(size_t index, bool isAdd) {
    if (selectBlock_) {
        selectBlock_(index, isAdd);
    }
}

void KNImagePickerMultiSelectView::makeItemVisibleAtIndex(size_t index) {
    // A button just added still has its frame at the origin; the pending layout must run before
    // the frame is read.
    layoutIfNeeded();
    if (index < itemButtons_.size()) {
        scrollView_->scrollRectToVisible(itemButtons_[index]->frame(), false);
    }
}

void KNImagePickerMultiSelectView::layoutSubviews() {
    KNView::layoutSubviews();
    scrollView_->setFrame(bounds());
    const double top = std::max(0.0, (bounds().height() - kItemSide) / 2);
    // With two items the buttons stand at 10 and 85, the add button at 160, and the content is 235
    // wide, closing gap included.
    double x = kItemGap;
    for (const auto& button : itemButtons_) {
        button->setFrame({x, top, kItemSide, kItemSide});
        x += kItemSide + kItemGap;
    }
    addButton_->setHidden(items_.size() >= maxItemsCount_);
    if (!addButton_->isHidden()) {
        addButton_->setFrame({x, top, kItemSide, kItemSide});
        x += kItemSide + kItemGap;
    }
    scrollView_->setContentSize({x, bounds().height()});
    if (needScrollToEnd_) {
        needScrollToEnd_ = false;
        scrollView_->setContentOffset({std::max(0.0, x - bounds().width()), 0});
    }
}
