/*
 * Builds the title bar's views in one call and returns them in a struct of shared pointers; the
 * caller adds the bar to its screen and can still change the button or the title afterwards.
 */
#include "KNClasses/Floors/ImageEditing/KNImagePickerTitleBar.h"

#include "core/Skin/KCResManager.h"

KNImagePickerTitleBar KNImagePickerTitleBar::make(double width, const std::string& title,
                                                  std::function<void()> cancel) {
    const auto skin = KCResManager::sharedInstance();
    KNImagePickerTitleBar parts;
    parts.bar = ui::ImageView::create(skin->imageForKey("photo_narbar_bg"));
    parts.bar->setFrame(gfx::Rect(0, 0, width, kHeight));
    parts.bar->setBackgroundColor(gfx::Color::blackColor());
    // The cancel button lies inside this image view, so the view has to accept touches for a tap
    // to reach it.
    parts.bar->setUserInteractionEnabled(true);

    // The button takes the size of its picture. Without a picture it is still 44 by 44, the full
    // height of the bar, so there is an area to tap.
    const auto cancelImage = skin->imageForKey("titlebar_cancel");
    const gfx::Size cancelSize = cancelImage ? cancelImage->size() : gfx::Size(44, 44);
    parts.cancelButton = ui::Button::create();
    parts.cancelButton->setFrame(gfx::Rect(5, 0, cancelSize.width, cancelSize.height));
    parts.cancelButton->setImage(cancelImage, ui::ControlStateNormal);
    // The callback is moved into the handler and lives there; an empty one makes the tap do
    // nothing.
    parts.cancelButton->addTarget(nullptr, ui::ControlEventTouchUpInside, [cancel = std::move(cancel)](ui::Control&) {
        if (cancel) {
            cancel();
        }
    });
    parts.bar->addSubview(parts.cancelButton);

    parts.titleLabel = ui::Label::create(gfx::Rect(59, 8, 137, 28));
    parts.titleLabel->setBackgroundColor(gfx::Color::clearColor());
    parts.titleLabel->setTextColor(gfx::Color::whiteColor());
    parts.titleLabel->setShadowColor(gfx::Color(0, 0, 0, 0.3));
    parts.titleLabel->setShadowOffset(gfx::Size(0, -2));
    parts.titleLabel->setFont(gfx::Font::fontWithName("STHeitiSC-Medium", 20).value_or(gfx::Font::systemFont(20)));
    parts.titleLabel->setText(title);
    parts.bar->addSubview(parts.titleLabel);
    return parts;
}
