#pragma once
// The place screens' plain back button: the bar's own button without its title, in the back images, calling
// the screen's back action.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/Control.h"

struct KNPlacesBackButton {
    static void install(KNNavigationBar& bar, ui::Control::TargetOwner owner, ui::Control::Action back) {
        const auto skin = KCResManager::sharedInstance();
        bar.setBackButtonEnable(true);
        bar.clearBackBtn();
        bar.backButton()->setImage(skin->imageForKey("navigationbar_btn_back"));
        bar.backButton()->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
        bar.backButton()->addTarget(owner, ui::ControlEventTouchUpInside, std::move(back));
    }
};
