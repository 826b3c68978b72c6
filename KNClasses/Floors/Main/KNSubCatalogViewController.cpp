/*
 * Adds a bar with a back button to the inherited list screen and pops the screen on a tap.
 * loadView() lets the base build its views first, because it then moves the list down. The bar
 * lives only as long as the view: kelvorViewDidUnload() drops it and loadView() makes it anew.
 */
#include "KNClasses/Floors/Main/KNSubCatalogViewController.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/NavigationController.h"

void KNSubCatalogViewController::loadView() {
    KNCatalogViewController::loadView();
    const gfx::Rect bounds = view()->bounds();
    tableView()->setFrame({0, kBarHeight, bounds.width(), bounds.height() - kBarHeight});
    navBar_ = ui::View::create({0, 0, 320, 47});
    backButton_ = ui::Button::create({5, 0, 45, 44});
    backButton_->setImage(KCResManager::sharedInstance()->imageForKey("photo_narbar_back"), ui::ControlStateNormal);
    // A weak pointer, so that the handler the button holds does not in turn keep the screen alive.
    const std::weak_ptr<KNSubCatalogViewController> weak =
        std::dynamic_pointer_cast<KNSubCatalogViewController>(sharedFromThis());
    backButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        [weak](ui::Control&) {
            if (const auto self = weak.lock()) {
                self->buttonAction();
            }
        },
        "buttonAction");
    navBar_->addSubview(backButton_);
    view()->addSubview(navBar_);
    setTitle("更多应用");
}

void KNSubCatalogViewController::kelvorViewDidUnload() {
    navBar_.reset();
    backButton_.reset();
    KNCatalogViewController::kelvorViewDidUnload();
}

void KNSubCatalogViewController::buttonAction() {
    // Does nothing while the screen is in no navigation controller.
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}
