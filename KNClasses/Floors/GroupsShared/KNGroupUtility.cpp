/*
 * Builds group links and QR pictures and runs the two kinds of HUD the group screens use: a
 * message that takes itself away, and a loading display whose pointer the calling screen owns.
 */
#include "KNClasses/Floors/GroupsShared/KNGroupUtility.h"

#include "core/KCConfig.h"

#include "platform/gfx/QRCode.h"

std::string KNGroupUtility::groupLink(int64_t groupId) {
    return "http://" + KCConfig::host("mobileWeb") + "/qr/group/" + std::to_string(groupId);
}

gfx::ImagePtr KNGroupUtility::genQRImage(std::string_view text, int length) {
    return gfx::QRCode::image(text, length);
}

ui::HUDPtr KNGroupUtility::showHudMessage(const ui::ViewPtr& view, const std::string& text) {
    if (!view) {
        return nullptr;
    }
    auto hud = ui::HUD::showHUDAddedTo(view, true);
    hud->setMode(ui::HUD::Mode::Text);
    hud->setLabelText(text);
    hud->setMargin(10);
    hud->setYOffset(0);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, kMessageDelay);
    return hud;
}

// The text is used only when the display is made; a later call with another text shows the first
// one again.
void KNGroupUtility::showLoadingHud(ui::HUDPtr& hud, const ui::ViewPtr& view, const std::string& text) {
    if (!view) {
        return;
    }
    if (!hud) {
        hud = ui::HUD::create(*view);
        hud->setLabelText(text);
        hud->setRemoveFromSuperViewOnHide(true);
        view->addSubview(hud);
    }
    hud->show(true);
}

void KNGroupUtility::hideLoadingHud(ui::HUDPtr& hud) {
    if (hud) {
        hud->hide(false);
        // Dropping the pointer makes the next showLoadingHud() build a new display, with its own
        // text.
        hud.reset();
    }
}
