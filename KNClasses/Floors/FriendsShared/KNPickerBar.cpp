/*
 * Dresses the back and refresh buttons of a navigation bar with skin images, connects their taps
 * and turns a button while work is running. It keeps no state: spin() and stopSpin() are linked
 * only by the animation key on the button's layer.
 */
#include "KNClasses/Floors/FriendsShared/KNPickerBar.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/KeyframeAnimation.h"

#include <numbers>

void KNPickerBar::setBackButton(KNNavigationBar& bar, const void* owner, std::function<void()> action) {
    auto skin = KCResManager::sharedInstance();
    bar.setIsCatalog(false);
    bar.setBackButtonEnable(true);
    bar.backButton()->setImage(skin->imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
    bar.backButton()->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    // Calling an empty std::function throws, so a tap target is added only when there is an
    // action.
    if (action) {
        bar.backButton()->addTarget(owner, ui::ControlEventTouchUpInside,
                                    [action = std::move(action)](ui::Control&) { action(); });
    }
}

// The action must be callable: it is wrapped without a test and invoked on each tap.
void KNPickerBar::setRefreshButton(KNNavigationBar& bar, const void* owner, std::function<void()> action) {
    auto skin = KCResManager::sharedInstance();
    bar.setRightButtonEnable(true);
    bar.setExpandEnable(false);
    bar.rightButton()->setBackgroundImage(skin->imageForKey("common_icon_refresh"), ui::ControlStateNormal);
    bar.rightButton()->setBackgroundImage(skin->imageForKey("common_icon_refresh_hl"), ui::ControlStateHighlighted);
    bar.rightButton()->addTarget(owner, ui::ControlEventTouchUpInside,
                                 [action = std::move(action)](ui::Control&) { action(); });
}

void KNPickerBar::spin(ui::Button& button) {
    auto spin = ui::KeyframeAnimation::create("transform.rotation.z");
    // Both ends show the same angle, a full turn apart, so the repeats join without a jump.
    spin->setValues({-2 * std::numbers::pi, 0.0});
    spin->setKeyTimes({0, 1});
    spin->setDuration(1.0);
    spin->setRepeatCount(30);
    button.layer()->setAnchorPoint({0.5, 0.5});
    button.layer()->addAnimation(spin, std::string(kRotateAnimationKey));
}

void KNPickerBar::stopSpin(ui::Button& button) {
    button.layer()->removeAnimation(std::string(kRotateAnimationKey));
}
