#pragma once
// The sub-menu of a section's overflow row ("更多应用"): the list screen under a plain bar with a back button.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNCatalogViewController.h"

#include "platform/ui/Button.h"

class KNSubCatalogViewController : public KNCatalogViewController {
public:
    static constexpr double kBarHeight = 44.0;

    using KNCatalogViewController::KNCatalogViewController;

    void loadView() override;
    void kelvorViewDidUnload() override;
    // Pops this screen, animated.
    void buttonAction();

    const ui::ViewPtr& navBar() const { return navBar_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }

private:
    ui::ViewPtr navBar_;
    std::shared_ptr<ui::Button> backButton_;
};
