/*
 * Shows how far a sync or match has come by uncovering a bar that is always full. create() builds
 * the subviews, updateWithProgress() moves the cover and tells the delegate once the end has been
 * reached, and resetForSyncState() swaps the bar and its text for a retry button and back. The
 * swapped views stay owned by the members, so they can be added again.
 */
#include "KNClasses/Floors/FriendsShared/KNSyncProgressView.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"

namespace {

// The pressed picture's key is the normal key plus "_hl", so a skin needs both, as in
// "btn_blue_41" and "btn_blue_41_hl".
ui::ButtonPtr syncButton(const gfx::Rect& frame, const std::string& title, gfx::Color color, std::string_view key) {
    auto button = ui::Button::create();
    button->setFrame(frame);
    button->setTitle(title, ui::ControlStateNormal);
    button->setTitleColor(color, ui::ControlStateNormal);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(key), ui::ControlStateNormal);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(std::string(key) + "_hl"),
                               ui::ControlStateHighlighted);
    return button;
}

} // namespace

ui::ButtonPtr KNSyncBlueButton(const gfx::Rect& frame, const std::string& title) {
    auto button = syncButton(frame, title, gfx::Color::whiteColor(), "btn_blue_41");
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_41_dis"),
                               ui::ControlStateDisabled);
    return button;
}

ui::ButtonPtr KNSyncWhiteButton(const gfx::Rect& frame, const std::string& title) {
    return syncButton(frame, title, gfx::Color::rgb255(40, 135, 214), "btn_white_41");
}

std::shared_ptr<KNSyncProgressView> KNSyncProgressView::create(const gfx::Rect& frame, bool isMatch) {
    auto view = std::make_shared<KNSyncProgressView>(frame, isMatch);
    view->build();
    return view;
}

KNSyncProgressView::KNSyncProgressView(const gfx::Rect& frame, bool isMatch) : ui::View(frame), isMatch_(isMatch) {}

void KNSyncProgressView::build() {
    const bool tall = gfx::Screen::size().height > 480;
    const double screenWidth = gfx::Screen::size().width;
    setBackgroundColor(gfx::Color::white(245.0 / 255, 1));
    auto skin = KCResManager::sharedInstance();
    bgView_ = ui::ImageView::create();
    bgView_->setImage(skin->imageForKey("sync_process_bg"));
    bgView_->sizeToFit();
    bgView_->setFrame({0, tall ? 35.0 : 6.0, bgView_->frame().width(), bgView_->frame().height()});
    addSubview(bgView_);

    // Measured from the view's bottom edge: a view 460 high on a tall screen puts the bar at 460 -
    // 25 - 50 = 385. Horizontal places use the screen's width, so the bar is centred only in a
    // view that spans the screen.
    const double barTop = frame().height() - 25 - (tall ? 50 : 27);
    barBgView_ = ui::ImageView::create({(screenWidth - 232) / 2, barTop, 232, 25});
    barBgView_->setImage(skin->imageForKey("sync_processbar_edge"));
    bar_ = ZTProgressBar::create({4.5, 4.5, kBarWidth, 17});
    // Stays at full; the visible progress comes from mask_ alone.
    bar_->setProgress(1);
    barBgView_->addSubview(bar_);
    // The part not reached yet is covered by the empty groove, under the bar's mask that rounds both ends.
    mask_ = ui::View::create({0, 0, kBarWidth, 17});
    mask_->setBackgroundColor(gfx::Color::rgb255(230, 232, 235));
    bar_->insertSubviewBelow(mask_, bar_->maskView());
    addSubview(barBgView_);

    indicator_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    indicator_->setFrame({80, barTop - 26, 20, 20});
    addSubview(indicator_);
    progressLabel_ = ui::Label::create({102, barTop - 25, 137, 20});
    progressLabel_->setTextColor(gfx::Color::white(121.0 / 255, 1));
    progressLabel_->setFont(gfx::Font::systemFont(16));
    progressLabel_->setBackgroundColor(gfx::Color::clearColor());
    progressLabel_->setShadowColor(gfx::Color::whiteColor());
    progressLabel_->setShadowOffset({0, 1});
    addSubview(progressLabel_);

    // Created here but added only after a failure. Its bottom edge meets the bar's: with barTop at
    // 385 it runs from 369 to 410, and the bar ends at 410 too.
    resyncBtn_ =
        KNSyncBlueButton({(screenWidth - 272) / 2, barTop + 25 - 41, 272, 41}, isMatch_ ? "重新匹配" : "重新同步");
}

// An empty description also stops the spinner. The view must be owned by a shared_ptr, since
// shared_from_this() throws otherwise.
void KNSyncProgressView::updateWithProgress(float progress, const std::string& description) {
    if (description.empty()) {
        indicator_->stopAnimating();
    } else {
        indicator_->startAnimating();
    }
    progressLabel_->setText(description);
    // The left edge of the cover: 0.25 leaves the first quarter of the bar visible, and values
    // outside 0 to 1 are held at the ends.
    const double x = std::clamp(static_cast<double>(progress), 0.0, 1.0) * kBarWidth;
    std::weak_ptr<KNSyncProgressView> weak = std::static_pointer_cast<KNSyncProgressView>(shared_from_this());
    ui::View::animate(
        kAnimation,
        [this, x] {
            mask_->setFrame({x, 0, kBarWidth - x, 17});
        },
        [weak, progress](bool) {
            // The view may be gone when the animation ends, so the completion holds it weakly.
            // Only an update with progress of 1 or more goes on to the delegate, and it does so
            // after the bar has visibly filled.
            const auto view = weak.lock();
            if (!view || progress < 1) {
                return;
            }
            view->bar_->setAnimated(false);
            if (const auto delegate = view->delegate_.lock()) {
                delegate->animateEndForSync();
            }
        });
}

void KNSyncProgressView::resetForSyncState(bool failed) {
    if (failed) {
        addSubview(resyncBtn_);
        progressLabel_->removeFromSuperview();
        barBgView_->removeFromSuperview();
        indicator_->stopAnimating();
        // Covers the whole bar again, so that a retry starts from empty and not from where the
        // failed run stopped.
        mask_->setFrame({0, 0, kBarWidth, 17});
        return;
    }
    // The spinner is not restarted here; the next updateWithProgress() with a description does
    // that.
    addSubview(progressLabel_);
    addSubview(barBgView_);
    resyncBtn_->removeFromSuperview();
}
