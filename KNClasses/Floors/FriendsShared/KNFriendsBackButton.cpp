/*
 * Takes over a navigation bar's back button for the caller: it is enabled, cleared, then given the
 * skin's two images and a tap action.
 */
#include "KNClasses/Floors/FriendsShared/KNFriendsBackButton.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/Button.h"

namespace KNFriendsScreenParts {

void ownBackButton(KNNavigationBar& bar, std::function<void()> action) {
    bar.setBackButtonEnable(true);
    bar.clearBackBtn();
    const auto skin = KCResManager::sharedInstance();
    const auto& back = bar.backButton();
    back->setImage(skin->imageForKey("navigationbar_btn_back"));
    back->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    // The closure owns the moved-in action, so what that captures lives as long as the closure.
    back->addTarget(&bar, ui::ControlEventTouchUpInside, [action = std::move(action)](ui::Control&) { action(); });
}

} // namespace KNFriendsScreenParts
