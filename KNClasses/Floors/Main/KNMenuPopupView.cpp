/*
 * Lays out popup rows from skin pictures and routes taps to the subclass. A subclass calls addRow
 * for each row, and the button it returns is what click later receives to tell the rows apart.
 * Skin pictures are looked up once, as the row or background is set.
 */
#include "KNClasses/Floors/Main/KNMenuPopupView.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/Label.h"

KNMenuPopupView::KNMenuPopupView(const gfx::Rect& frame) : ui::ImageView(gfx::Rect{frame.origin, kSize}) {
    setBackgroundColor(gfx::Color::clearColor());
    setUserInteractionEnabled(true);
}

void KNMenuPopupView::setBackgroundImageKey(std::string_view key) {
    setImage(KCResManager::sharedInstance()->imageForKey(key));
}

std::shared_ptr<ui::Button> KNMenuPopupView::addRow(int row, std::string_view iconKey, std::string_view title) {
    const auto skin = KCResManager::sharedInstance();
    // Row 0 spans y 4 to 45 and row 1 spans 46 to 87, one point apart; a value other than 0 lands
    // in the second place.
    const double y = row == 0 ? 4.0 : 46.0;
    auto button = ui::Button::create({5, y, 147, 41});
    button->setBackgroundColor(gfx::Color::clearColor());
    button->setBackgroundImage(skin->imageForKey("m_set_sel_bg"), ui::ControlStateHighlighted);
    // shared_from_this throws while no shared_ptr owns the popup, so a constructor can't call
    // addRow. The handler holds the popup weakly, since the popup holds the button as a subview
    // and a strong pointer would close a cycle.
    const std::weak_ptr<KNMenuPopupView> weak = std::static_pointer_cast<KNMenuPopupView>(shared_from_this());
    button->addTarget(this, ui::ControlEventTouchUpInside,
                      base::bindWeak(weak, [](KNMenuPopupView& self,
                                              ui::Control& control) { self.click(static_cast<ui::Button&>(control)); }),
                      "click");
    auto icon = ui::ImageView::create(skin->imageForKey(iconKey));
    icon->setFrame({5, y, 32, 41});
    icon->setUserInteractionEnabled(false);
    auto label = ui::Label::create({35, y + 4, 80, 30});
    label->setNumberOfLines(1);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(gfx::Color{220.0 / 255, 220.0 / 255, 220.0 / 255, 1.0});
    label->setShadowColor(gfx::Color{0, 0, 0, 0.75});
    label->setShadowOffset({0, 1});
    label->setTextAlignment(gfx::TextAlignment::Left);
    label->setFont(gfx::Font::systemFont(15));
    label->setText(std::string(title));
    label->setUserInteractionEnabled(false);
    // The button goes in first so its highlight is drawn beneath the icon and label, which take no
    // touches themselves.
    addSubview(button);
    addSubview(icon);
    addSubview(label);
    return button;
}
