/*
 * Creates and wires the button once in create(), and does the styling in layoutSubviews(), where
 * the skin is read afresh each time. A skin change therefore needs no more than a new layout. A
 * tap goes through a weak pointer to onClickStartChatButton and on to the block.
 */
#include "KNClasses/Home/UserHome/KNNStartChatHeaderView.h"

#include "core/Skin/KCResManager.h"

KNNStartChatHeaderView::KNNStartChatHeaderView(const gfx::Rect& frame) : KNView(frame) {}

// Make the view through this method: the constructor leaves button_ null, and layoutSubviews uses
// it without a test.
std::shared_ptr<KNNStartChatHeaderView> KNNStartChatHeaderView::create(const gfx::Rect& frame) {
    auto view = KNView::make<KNNStartChatHeaderView>(frame);
    view->button_ = ui::Button::create();
    // The view owns the button and the button holds this handler, so a strong pointer here would
    // keep both alive for good.
    std::weak_ptr<KNNStartChatHeaderView> weak = view;
    view->button_->addTarget(view.get(), ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto header = weak.lock()) {
            header->onClickStartChatButton();
        }
    });
    view->addSubview(view->button_);
    view->setNeedsLayout();
    return view;
}

void KNNStartChatHeaderView::onClickStartChatButton() {
    if (block_) {
        block_();
    }
}

void KNNStartChatHeaderView::changeSkinAction(KCResManager&) {
    setNeedsLayout();
}

void KNNStartChatHeaderView::layoutSubviews() {
    KNView::layoutSubviews();
    KCResManager& skin = *KCResManager::sharedInstance();
    setBackgroundColor(skin.colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::white(0.95)));
    const gfx::ImagePtr image = skin.imageForKey("addFriend_btn_bg");
    // Without a picture the button is 22 narrower than the band and 43 high: in a band of 320 by
    // 67 it measures 298 by 43 and sits at 11, 12.
    const gfx::Size size = image ? image->size() : gfx::Size(bounds().width() - 22, 43);
    // Centred even where the band is narrower than the picture.
    button_->setFrame(
        gfx::Rect((bounds().width() - size.width) / 2, (bounds().height() - size.height) / 2, size.width, size.height));
    button_->setBackgroundImage(image, ui::ControlStateNormal);
    button_->setBackgroundImage(skin.imageForKey("addFriend_btn_bg_hl"), ui::ControlStateHighlighted);
    button_->setBackgroundColor(gfx::Color::clearColor());
    button_->titleLabel()->setTextAlignment(gfx::TextAlignment::Center);
    button_->setTitleColor(skin.colorForKey("acceptFriendBtnLabel").value_or(gfx::Color::whiteColor()),
                           ui::ControlStateNormal);
    // Without a skin font the title keeps the one it has.
    if (const auto font = skin.fontForKey("acceptFriendBtnLabel")) {
        button_->titleLabel()->setFont(*font);
    }
    button_->titleLabel()->setShadowOffset(gfx::Size(0, 1));
    button_->titleLabel()->setShadowColor(skin.colorForKey("acceptShadowColor"));
}
