/*
 * Keeps two parallel lists, the picked items and their tiles, where the same index means the same
 * person. Adding and removing change both lists, then refresh the OK button and lay out the tiles
 * again, which also moves the dotted tile to the next free slot and resizes the scrolled content.
 * Taps go the other way: a tile or the OK button calls back into the strip through weak pointers,
 * and the strip tells its weakly held delegate. People are told apart by user id, not by item
 * object.
 */
#include "KNClasses/Floors/Heads/KNChatMucSelectedFriendsView.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Screen.h"

#include <algorithm>

// The set-up is a second step because build calls shared_from_this, which does not work inside a
// constructor.
std::shared_ptr<KNChatMucSelectedFriendsView> KNChatMucSelectedFriendsView::create(const gfx::Rect& frame) {
    auto strip = KNView::make<KNChatMucSelectedFriendsView>(frame);
    strip->build();
    return strip;
}

KNChatMucSelectedFriendsView::KNChatMucSelectedFriendsView(const gfx::Rect& frame) : KNView(frame) {}

void KNChatMucSelectedFriendsView::build() {
    auto skin = KCResManager::sharedInstance();
    const double width = bounds().width();
    const double height = bounds().height();
    const double screenWidth = gfx::Screen::size().width;
    background_ = ui::ImageView::create(gfx::Rect(0, 0, width, height));
    background_->setImage(skin->imageForKey("list_addbg"));
    background_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    addSubview(background_);

    // Made before the scroll view because its width decides how much room that gets. With strip
    // and screen both 320 wide, the button spans 259 to 315 and the scroll view is 320 - 56 - 10 =
    // 254 wide.
    okButton_ = ui::Button::create(gfx::Rect(screenWidth - 61, 9, 56, 29));
    scrollView_ = ui::ScrollView::create(gfx::Rect(0, 0, width - okButton_->frame().width() - 10, height));
    scrollView_->setAlwaysBounceHorizontal(true);
    scrollView_->setAlwaysBounceVertical(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setScrollsToTop(false);
    scrollView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    addSubview(scrollView_);

    addItemButton_ = ui::Button::create(gfx::Rect(kSlotGap, 4, 38, 38));
    addItemButton_->setBackgroundColor(gfx::Color::clearColor());
    addItemButton_->setBackgroundImage(skin->imageForKey("list_dottedline"), ui::ControlStateNormal);
    addItemButton_->setBackgroundImage(skin->imageForKey("list_dottedline"), ui::ControlStateHighlighted);
    scrollView_->addSubview(addItemButton_);

    okButton_->setBackgroundImage(skin->imageForKey("chat_okbtn_normal"), ui::ControlStateNormal);
    okButton_->setBackgroundImage(skin->imageForKey("chat_okbtn_hover"), ui::ControlStateHighlighted);
    okButton_->setBackgroundImage(skin->imageForKey("chat_okbtn_disable"), ui::ControlStateDisabled);
    okButton_->titleLabel()->setFont(gfx::Font::systemFont(13));
    okButton_->titleLabel()->setShadowOffset(gfx::Size(0, 1));
    okButton_->setTitleShadowColor(gfx::Color::blackColor(), ui::ControlStateNormal);
    okButton_->setTitle("确定", ui::ControlStateNormal);
    okButton_->setTitle("确定", ui::ControlStateHighlighted);
    okButton_->setEnabled(false);
    // The strip owns the button and the button keeps this handler, so a strong pointer here would
    // be a cycle that keeps the strip alive for good.
    std::weak_ptr<KNChatMucSelectedFriendsView> weak =
        std::static_pointer_cast<KNChatMucSelectedFriendsView>(shared_from_this());
    okButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto strip = weak.lock()) {
            strip->okAction();
        }
    });
    addSubview(okButton_);
    // With no tiles yet, this puts the dotted tile in slot 0 and gives the scroll view its first
    // content size.
    layoutFriendsViewAnimation(false);
}

// Each slot takes the tile's width plus one gap: with tiles 38 wide, slot 0 starts at 5, slot 1 at
// 48 and slot 2 at 91.
gfx::Rect KNChatMucSelectedFriendsView::slot(size_t index) const {
    return gfx::Rect(kSlotGap + static_cast<double>(index) * (itemSize_.width + kSlotGap), 4, itemSize_.width,
                     itemSize_.height);
}

std::map<int64_t, bool> KNChatMucSelectedFriendsView::checkMarks() const {
    std::map<int64_t, bool> marks;
    for (const auto& item : items_) {
        // addItem lets in only items that have an id, so the 0 is just a fallback.
        marks[item->userId.value_or(0)] = true;
    }
    return marks;
}

// Compares ids, so a different item object for the same person still counts as found. A null item
// gives npos.
size_t KNChatMucSelectedFriendsView::indexOfItem(const KNChatMucSelectedFriendItemPtr& item) const {
    if (!item) {
        return npos;
    }
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const KNChatMucSelectedFriendItemPtr& held) {
        return held->userId == item->userId;
    });
    return found == items_.end() ? npos : static_cast<size_t>(found - items_.begin());
}

// Brings the scroll view in line with views_: each tile goes to the slot of its index and the
// dotted tile to the one after the last. Call it after any change to the list.
void KNChatMucSelectedFriendsView::layoutFriendsViewAnimation(bool animated) {
    const auto place = [this] {
        for (size_t i = 0; i < views_.size(); ++i) {
            // Full opacity and size are restored here, so a tile that addItem left shrunken and
            // invisible grows in when this runs inside an animation.
            views_[i]->setAlpha(1);
            views_[i]->setTransform(gfx::AffineTransform::identity());
            views_[i]->setFrame(slot(i));
        }
    };
    for (const auto& tile : views_) {
        if (tile->superview() != scrollView_) {
            scrollView_->addSubview(tile);
        }
    }
    const auto moveAddTile = [this] {
        const gfx::Rect next = slot(views_.size());
        addItemButton_->setFrame(
            gfx::Rect(next.x(), next.y(), addItemButton_->frame().width(), addItemButton_->frame().height()));
    };
    if (animated) {
        ui::View::animate(kAnimationDuration, place);
        ui::View::animate(kAnimationDuration, moveAddTile);
    } else {
        place();
        moveAddTile();
    }
    // Counts the dotted tile as one more slot: two tiles 38 wide need 3 * 43 + 5 = 134. A smaller
    // result than the visible width is raised to that width.
    const double content = static_cast<double>(views_.size() + 1) * (itemSize_.width + kSlotGap) + kSlotGap;
    scrollView_->setContentSize(
        gfx::Size(std::max(content, scrollView_->bounds().width()), scrollView_->bounds().height()));
}

// The title counts only the people picked here, not the group's existing members: three picked
// give "确定(3)", none gives the bare word and a disabled button.
void KNChatMucSelectedFriendsView::updateOkButton() {
    const bool any = !items_.empty();
    const std::string title = any ? "确定(" + std::to_string(items_.size()) + ")" : "确定";
    for (const unsigned state : {ui::ControlStateNormal, ui::ControlStateHighlighted, ui::ControlStateSelected}) {
        okButton_->setTitle(title, state);
    }
    okButton_->setEnabled(any);
}

// Null items, items without an id and people already picked are dropped silently, before the limit
// is looked at, so a repeated pick raises no alert.
void KNChatMucSelectedFriendsView::addItem(const KNChatMucSelectedFriendItemPtr& item, bool) {
    if (!item || !item->userId || indexOfItem(item) != npos) {
        return;
    }
    const auto delegate = delegate_.lock();
    // The test runs before the item is added: with 90 members and 9 picked the count is 99 and one
    // more gets in; at 100 the next is refused. Without a delegate that shows the alert, the limit
    // does not apply.
    if (getMemberCount() >= kMemberLimit && delegate && delegate->implementsShowAlert()) {
        delegate->showAlert();
        return;
    }
    items_.push_back(item);
    auto tile = KNChatMucSelectedFriendView::selectedFriendViewWithItem(item);
    // The dotted tile stands in the slot the new tile will take, so the tile grows in place while
    // the dotted one moves on.
    tile->setFrame(addItemButton_->frame());
    std::weak_ptr<KNChatMucSelectedFriendsView> weak =
        std::static_pointer_cast<KNChatMucSelectedFriendsView>(shared_from_this());
    // Weak as well, because the tile would otherwise hold itself through its own handler.
    std::weak_ptr<KNChatMucSelectedFriendView> weakTile = tile;
    tile->addTarget(this, ui::ControlEventTouchUpInside, [weak, weakTile](ui::Control&) {
        const auto strip = weak.lock();
        const auto touched = weakTile.lock();
        if (strip && touched) {
            strip->friendViewTouchAction(touched);
        }
    });
    tile->setAlpha(0);
    tile->setTransform(gfx::AffineTransform::makeScale(0.01, 0.01));
    scrollView_->addSubview(tile);
    views_.push_back(tile);
    updateOkButton();
    layoutFriendsViewAnimation(true);
    // Read after the layout, which has just set the new content size. Seven tiles 38 wide need 8 *
    // 43 + 5 = 349; in a view 254 wide the strip scrolls by 95, so the dotted tile at the end
    // stays in sight.
    const double overflow = scrollView_->contentSize().width - scrollView_->bounds().width();
    if (overflow > 0) {
        const auto scroll = scrollView_;
        ui::View::animate(kAnimationDuration, [scroll, overflow] { scroll->setContentOffset({overflow, 0}); });
    }
}

// Looks the person up by id, so the caller need not hold the item that was added. Someone who is
// not picked is ignored.
void KNChatMucSelectedFriendsView::removeItem(const KNChatMucSelectedFriendItemPtr& item, bool animation) {
    const size_t index = indexOfItem(item);
    if (index == npos || index >= views_.size()) {
        return;
    }
    // This copy keeps the tile alive after it leaves views_, for the fade-out below.
    const auto tile = views_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    views_.erase(views_.begin() + static_cast<std::ptrdiff_t>(index));
    updateOkButton();
    if (!animation) {
        tile->removeFromSuperview();
        layoutFriendsViewAnimation(false);
        return;
    }
    // The tile is already out of views_, so this closes the gap with the remaining tiles and does
    // not reset the one that is shrinking away.
    layoutFriendsViewAnimation(true);
    ui::View::animate(
        kAnimationDuration,
        [tile] {
            tile->setTransform(gfx::AffineTransform::makeScale(0.01, 0.01));
            tile->setAlpha(0);
        },
        [tile](bool) { tile->removeFromSuperview(); });
}

void KNChatMucSelectedFriendsView::removeAllItems() {
    for (const auto& tile : views_) {
        tile->removeFromSuperview();
    }
    items_.clear();
    views_.clear();
    updateOkButton();
    layoutFriendsViewAnimation(false);
}

// Does nothing without a delegate or a selection, and leaves the selection in place after
// reporting it.
void KNChatMucSelectedFriendsView::okAction() {
    const auto delegate = delegate_.lock();
    if (!okButton_->isEnabled() || items_.empty() || !delegate) {
        return;
    }
    // A copy: the delegate may change the selection while it reads it.
    const auto items = items_;
    delegate->selectedFriendViewControllerDidFinishSelectingFriends(*this, items);
}

void KNChatMucSelectedFriendsView::friendViewTouchAction(const std::shared_ptr<KNChatMucSelectedFriendView>& tile) {
    // Holds the item for both reports, even if the delegate removes the person in the first one.
    const auto item = tile->item();
    if (const auto delegate = delegate_.lock()) {
        delegate->selectedFriendViewTouch(*this, item);
    }
    // Posted whether or not there is a delegate, and after the delegate has been told.
    base::NotificationCenter::defaultCenter().post(kSelectItemNotification, item);
}

void KNChatMucSelectedFriendsView::changeSkinAction(KCResManager& manager) {
    KNView::changeSkinAction(manager);
    addItemButton_->setBackgroundImage(manager.imageForKey("list_dottedline"), ui::ControlStateNormal);
    background_->setImage(manager.imageForKey("list_addbg"));
}
