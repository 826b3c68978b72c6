/*
 * Builds font, paragraph style and layout anew on each draw from the stored fields, so a changed
 * text or font name shows at the next draw; the setters themselves do not ask for one.
 */
#include "KNClasses/Floors/RichText/KNCoreTextView.h"

#include "platform/base/Text.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Framesetter.h"

KNCoreTextView::KNCoreTextView(const gfx::Rect& frame, std::string content, std::string fontName, double fontSize,
                               double lineSpace, const gfx::Rect& contentFrame)
    : ui::View(frame), content_(std::move(content)), fontName_(std::move(fontName)), fontSize_(fontSize),
      lineSpace_(lineSpace), contentFrame_(contentFrame) {}

void KNCoreTextView::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect;
    auto font = gfx::Font::fontWithName(fontName_, fontSize_);
    // An unknown font name falls back at the same size, so the layout below keeps the requested
    // size.
    if (!font) {
        font = gfx::Font::fontWithName("Helvetica", fontSize_);
    }
    gfx::TextAttributes attributes;
    attributes.font = font;
    gfx::ParagraphStyle paragraph;
    paragraph.alignment = gfx::TextAlignment::Left;
    paragraph.lineSpacing = lineSpace_;
    attributes.paragraphStyle = paragraph;
    const gfx::Framesetter framesetter(gfx::AttributedString(base::text::toUtf16(content_), attributes));
    const gfx::TextFrame frame = framesetter.createFrame({0, 0}, contentFrame_);

    gfx::Context::StateGuard guard(context);
    context.setTextMatrix({});
    // The layout counts y upwards, so the origin moves to the bottom edge before the axis is
    // flipped; y 84 in a view 100 high lands 16 below the top.
    context.translate(0, bounds().height());
    context.scaleBy(1, -1);
    frame.draw(context);
}
