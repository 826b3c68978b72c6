/*
 * Builds a static screen in code: a picture, a two-line explanation and one button, stacked by
 * fixed heights and stretched to the width of the view. The only control flow is a tap on the
 * button, which pushes the registration screen through KNAccountsNavigation. The label and the
 * button are kept as members only while the view exists, and kelvorViewDidUnload lets go of them.
 */
#include "KNClasses/Accounts/KNMatchForUnRegController.h"

#include "KNClasses/Accounts/KNAccountsWiring.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"

void KNMatchForUnRegController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    const double width = view()->bounds().width();
    view()->setBackgroundColor(gfx::Color::rgb255(245, 245, 245));

    // The stack runs from top to bottom: the picture ends at 90 + 125 = 215, the label spans 225
    // to 269 and the button starts at 290. Moving one means moving those below it.
    auto picture = ui::ImageView::create({0, 90, width, 125});
    picture->setImage(KCResManager::getInstance()->imageForKey("overlay_empty"));
    picture->setContentMode(ui::ContentMode::Center);
    view()->addSubview(picture);

    explanationLabel_ = ui::Label::create({30, 225, width - 60, 44});
    explanationLabel_->setText(std::string(kExplanation));
    explanationLabel_->setFont(gfx::Font::systemFont(14));
    explanationLabel_->setTextColor(gfx::Color::rgb255(110, 110, 110));
    explanationLabel_->setTextAlignment(gfx::TextAlignment::Center);
    explanationLabel_->setNumberOfLines(2);
    explanationLabel_->setBackgroundColor(gfx::Color::clearColor());
    view()->addSubview(explanationLabel_);

    registerButton_ = ui::Button::create({30, 290, width - 60, 41});
    registerButton_->setTitle(std::string("注册凯沃网"));
    registerButton_->titleLabel()->setFont(gfx::Font::systemFont(15));
    registerButton_->setTitleColor(gfx::Color::whiteColor());
    registerButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_41"));
    registerButton_->addTarget(
        this, ui::ControlEventTouchUpInside, base::bindWeak(this, [](KNMatchForUnRegController&, ui::Control&) {
            KNAccountsNavigation::get()->pushFromRootViewController(std::string(kRegisterScreen), base::Value(), true);
        }));
    view()->addSubview(registerButton_);
}

void KNMatchForUnRegController::kelvorViewDidUnload() {
    explanationLabel_.reset();
    registerButton_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}
