#pragma once
// A fixed plain text drawn in one font size with a line spacing, laid out in a content rectangle given in the
// y-up coordinates of the text layout (origin at the bottom left of the view): a rectangle of the view's own
// size at y -16 puts the first line 16 below the top. Panels and tips with fixed texts use it.
//
// The face is "Helvetica" unless fontName names a known face. Main thread only.

#include "platform/ui/View.h"

#include <string>

class KNCoreTextView : public ui::View {
public:
    KNCoreTextView(const gfx::Rect& frame, std::string content, std::string fontName, double fontSize, double lineSpace,
                   const gfx::Rect& contentFrame);

    const std::string& content() const { return content_; }
    void setContent(std::string content) { content_ = std::move(content); }
    const std::string& fontName() const { return fontName_; }
    void setFontName(std::string name) { fontName_ = std::move(name); }

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    std::string content_;
    std::string fontName_;
    double fontSize_;
    double lineSpace_;
    gfx::Rect contentFrame_;
};
