#pragma once
// The client's sheet of named styles for styled-text labels: the emoticon picture box of chat texts, link
// colours, and the session list's, feed's and chat notice's text styles. Skin colours are read when a style
// is asked for, so a skin change shows at the next layout.
//
// Any thread (styled text is laid out off the main thread too).

#include "platform/gfx/StyleSheet.h"

class KSStyleSheet : public gfx::StyleSheet {
public:
    static gfx::Color linkColor() { return gfx::Color::rgb255(9, 108, 220); }

    // Makes this sheet the global one.
    static void install();

    std::optional<gfx::Style> styleNamed(std::string_view name, unsigned state) const override;
};
