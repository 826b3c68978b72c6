/*
 * Answers style lookups by comparing the name against a fixed list and building a new style for
 * each call. Nothing is cached and the sheet has no fields, so concurrent lookups share no state
 * of its own. Names it does not know go on to the base sheet. Labels can find these styles once
 * install has put an instance in the global place.
 */
#include "KNClasses/Chat/Dialogue/KSStyleSheet.h"

#include "core/Skin/KCResManager.h"

namespace {

gfx::Style KSStyleSheetBox(gfx::EdgeInsets margin) {
    gfx::Style style;
    style.box = gfx::BoxStyle{margin, {}};
    return style;
}

// Fields the caller leaves out of the text style keep their defaults, so each entry below names
// just what it changes.
gfx::Style KSStyleSheetText(gfx::TextStyle text) {
    gfx::Style style;
    style.text = std::move(text);
    return style;
}

// The result is empty when the skin has no such colour, and the style then carries no colour of
// its own instead of a substitute.
std::optional<gfx::Color> KSStyleSheetSkinColor(std::string_view key) {
    return KCResManager::sharedInstance()->colorForKey(key);
}

} // namespace

void KSStyleSheet::install() {
    gfx::StyleSheet::setGlobalStyleSheet(std::make_shared<KSStyleSheet>());
}

std::optional<gfx::Style> KSStyleSheet::styleNamed(std::string_view name, unsigned state) const {
    // One point of vertical offset, shared by the list and feed styles; they set no shadow colour
    // with it.
    const gfx::Size shadowBelow{0, 1};
    if (name == "emotionImage") {
        return KSStyleSheetBox({2, 0, -1, 0});
    }
    if (name == "linkText") {
        return KSStyleSheetText({.color = linkColor()});
    }
    if (name == "feedLinkText") {
        // The state is compared as a whole, so a value that merely contains the highlighted flag
        // among others still gets the link colour. Text and fill share the chosen colour and
        // change together.
        const gfx::Color color = state == gfx::kStyleHighlighted ? gfx::Color::whiteColor() : linkColor();
        gfx::Style style = KSStyleSheetText({.color = color});
        style.inset = gfx::EdgeInsets{18, 0, 1, 0};
        style.shape = gfx::ShapeStyle{0};
        style.fill = color;
        return style;
    }
    if (name == "sessionListMsgBox") {
        return KSStyleSheetBox({0, 0, 0, 0});
    }
    if (name == "sessionListMsgLabel") {
        return KSStyleSheetText({.font = gfx::Font::systemFont(14),
                                 .color = KSStyleSheetSkinColor("colorOfSessionLastMsgLabel"),
                                 .minimumFontSize = 0,
                                 .shadowOffset = shadowBelow});
    }
    // A separate name carries the highlighted look, because this entry and its normal counterpart
    // both ignore the state argument.
    if (name == "sessionListMsgLabelHightlighted") {
        return KSStyleSheetText({.font = gfx::Font::systemFont(14),
                                 .color = KSStyleSheetSkinColor("colorOfSessionPartnerNameLabel_hl"),
                                 .minimumFontSize = 14,
                                 .shadowOffset = shadowBelow});
    }
    if (name == "feedListStatusForwardUserNameLabel") {
        return KSStyleSheetText({.font = gfx::Font::systemFont(12),
                                 .color = gfx::Color::white(0.5),
                                 .minimumFontSize = 14,
                                 .shadowOffset = shadowBelow,
                                 .lineBreakMode = gfx::LineBreakMode::WordWrap});
    }
    if (name == "feedListStatusForwardUserNameHLLabel") {
        return KSStyleSheetText({.font = gfx::Font::systemFont(12),
                                 .color = gfx::Color::whiteColor(),
                                 .minimumFontSize = 14,
                                 .shadowOffset = shadowBelow});
    }
    if (name == "feedListStatusForwardContentLabel") {
        return KSStyleSheetBox({-2, 0, 0, 0});
    }
    if (name == "chatNotifyMessageLabel") {
        return KSStyleSheetText(
            {.font = gfx::Font::systemFont(13), .color = KSStyleSheetSkinColor("colorOfNewMessageMessageLabel")});
    }
    if (name == "feedLbsImage") {
        return KSStyleSheetBox({1, 0, 0, 0});
    }
    // The state is passed on unchanged, so the base sheet can still tell highlighted from normal
    // for its own names.
    return gfx::StyleSheet::styleNamed(name, state);
}
