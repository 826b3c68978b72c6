#pragma once
// What the group screens share: the group link that a group's QR code carries, the code drawn from it, and the
// short text message the group screens show for an answer.
//
// Main thread only.

#include "platform/gfx/Image.h"
#include "platform/ui/HUD.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <string>
#include <string_view>

struct KNGroupUtility {
    static constexpr double kMessageDelay = 1.3;

    // "http://<mobile site>/qr/group/<id>".
    static std::string groupLink(int64_t groupId);
    // The text's QR code, side by side pixels; nothing for a text no code holds.
    static gfx::ImagePtr genQRImage(std::string_view text, int length);

    // A text-only message over the view (margin 10, no offset) that hides itself after 1.3 s and goes.
    static ui::HUDPtr showHudMessage(const ui::ViewPtr& view, const std::string& text);
    // The screen's one loading display with a label: made once over the view and shown; hidden at once.
    static void showLoadingHud(ui::HUDPtr& hud, const ui::ViewPtr& view, const std::string& text);
    static void hideLoadingHud(ui::HUDPtr& hud);
};
