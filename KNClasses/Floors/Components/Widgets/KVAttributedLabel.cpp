/*
 * Lays out an attributed text, styles the links in it and maps touches back to them. The setters
 * defined here end in setNeedsDisplay, which drops the cached frame. Drawing and hit testing both
 * go through textFrame(), which styles a copy of the text, lays it out again when the cache is
 * stale and sets drawingRect_, so drawingRect_ must be read after that call. Layout runs y up and
 * touch points y down: linkAtPoint flips the line boxes, drawTextInRect flips the context. A
 * touch-down stores activeLink_, drawing highlights it, and a lift or cancel clears it.
 */
#include "KNClasses/Floors/Components/Widgets/KVAttributedLabel.h"

#include "platform/base/Text.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Framesetter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Touch.h"

#include <cmath>
#include <limits>

namespace {

// Stands for no limit on a side when text is measured.
constexpr double kUnlimited = std::numeric_limits<double>::max();

// The rectangle flipped against a container: x and size kept, y measured from the container's other edge.
gfx::Rect flipAgainst(const gfx::Rect& rect, const gfx::Rect& container) {
    // In a container whose maxY is 100, a rectangle at y 10 and 20 high lands at y 70; flipping it
    // again gives 10.
    return {rect.x(), container.maxY() - rect.maxY(), rect.width(), rect.height()};
}

} // namespace

std::shared_ptr<KVAttributedLabel> KVAttributedLabel::create(const gfx::Rect& frame) {
    return std::make_shared<KVAttributedLabel>(frame);
}

KVAttributedLabel::KVAttributedLabel(const gfx::Rect& frame) : ui::Label(frame) {
    // Telephone numbers only become links where the device can dial them.
    if (ui::Application::sharedInstance().canOpenURL("tel:0")) {
        linkTypes_ |= KVTextCheckingTypePhoneNumber;
    }
    setUserInteractionEnabled(true);
    // A new size has to draw again rather than stretch the old picture, since the lines may break
    // elsewhere.
    setContentMode(ui::ContentMode::Redraw);
    resetAttributedText();
}

KVAttributedLabel::~KVAttributedLabel() = default;

// --- Text

std::optional<gfx::AttributedString> KVAttributedLabel::attributedText() {
    // With nothing stored, the text is rebuilt from the plain text; the result is still empty when
    // that is empty too.
    if (!attributedText_) {
        resetAttributedText();
    }
    return attributedText_;
}

// The label's plain text stays as it was, so a later resetAttributedText replaces what is set
// here. Custom links go because their ranges count characters of the old text.
void KVAttributedLabel::setAttributedText(std::optional<gfx::AttributedString> text) {
    attributedText_ = std::move(text);
    customLinks_.clear();
    setNeedsDisplay();
}

void KVAttributedLabel::setText(std::string text) {
    // The base label has to hold the new text first: resetAttributedText reads it back through
    // text().
    ui::Label::setText(base::text::trim(base::text::replaceAll(text, "\r\n", "\n")));
    resetAttributedText();
}

gfx::ParagraphStyle KVAttributedLabel::paragraphStyle() const {
    // The label and the layout number alignments and break modes alike.
    gfx::ParagraphStyle style;
    style.alignment = textAlignment();
    style.lineBreakMode = lineBreakMode();
    return style;
}

void KVAttributedLabel::resetAttributedText() {
    if (text().empty()) {
        setAttributedText(std::nullopt);
        return;
    }
    gfx::TextAttributes attributes;
    attributes.font = font();
    attributes.foregroundColor = textColor();
    attributes.paragraphStyle = paragraphStyle();
    setAttributedText(gfx::AttributedString::fromUtf8(text(), attributes));
}

// Applies to the whole stored text, so fonts set on parts of it are overwritten. Unlike a rebuild,
// this keeps the custom links. The base label gets the font too, for the next resetAttributedText.
void KVAttributedLabel::setFont(const gfx::Font& font) {
    if (attributedText_) {
        attributedText_->setFont({0, attributedText_->length()}, font);
    }
    ui::Label::setFont(font);
    setNeedsDisplay();
}

void KVAttributedLabel::setTextColor(const gfx::Color& color) {
    if (attributedText_) {
        attributedText_->setForegroundColor({0, attributedText_->length()}, color);
    }
    ui::Label::setTextColor(color);
    setNeedsDisplay();
}

void KVAttributedLabel::setTextAlignment(gfx::TextAlignment alignment) {
    // The base label comes first, because paragraphStyle() reads the alignment back from it.
    ui::Label::setTextAlignment(alignment);
    if (attributedText_) {
        attributedText_->setParagraphStyle({0, attributedText_->length()}, paragraphStyle());
    }
    setNeedsDisplay();
}

void KVAttributedLabel::setLineBreakMode(gfx::LineBreakMode mode) {
    ui::Label::setLineBreakMode(mode);
    if (attributedText_) {
        attributedText_->setParagraphStyle({0, attributedText_->length()}, paragraphStyle());
    }
    setNeedsDisplay();
}

// --- Links

void KVAttributedLabel::addCustomLink(const std::string& url, gfx::TextRange range) {
    customLinks_.push_back({KVTextCheckingTypeLink, range, url});
    setNeedsDisplay();
}

void KVAttributedLabel::removeAllCustomLinks() {
    customLinks_.clear();
    setNeedsDisplay();
}

// Runs the detector over the whole text on each call, as no detected links are stored. The answer
// is a copy, so it outlives later changes to customLinks_.
std::optional<KVTextLink> KVAttributedLabel::linkAtCharacterIndex(size_t index) const {
    if (attributedText_ && !attributedText_->empty() && linkTypes_ != 0) {
        for (const auto& link : KVDataDetector(linkTypes_).matches(attributedText_->utf8())) {
            if (gfx::rangeContains(link.range, index)) {
                return link;
            }
        }
    }
    for (const auto& link : customLinks_) {
        if (gfx::rangeContains(link.range, index)) {
            return link;
        }
    }
    return std::nullopt;
}

std::optional<KVTextLink> KVAttributedLabel::linkAtPoint(gfx::Point point) {
    // Called before drawingRect_ is read, since a fresh layout may move it.
    const gfx::TextFrame* frame = textFrame();
    if (!frame || !drawingRect_.insetBy(0, -kTouchSlop).contains(point)) {
        return std::nullopt;
    }
    // The line boxes are measured inside the layout rectangle, so that rectangle is brought into
    // the label's y-down coordinates first and each line is then flipped against it.
    const gfx::Rect flippedDrawingRect = flipAgainst(drawingRect_, bounds());
    const auto& lines = frame->lines();
    const auto& origins = frame->lineOrigins();
    for (size_t i = 0; i < lines.size(); ++i) {
        const gfx::TypographicBounds metrics = lines[i].typographicBounds();
        const gfx::Rect lineRect{origins[i].x, origins[i].y - metrics.descent, metrics.width,
                                 metrics.ascent + metrics.descent};
        // For a layout filling a label 100 high, a line with origin y 80, ascent 16 and descent 4
        // spans 76 to 96 upwards, so it starts at y 4 from the top. The slop widens that 4 to 24
        // into -1 to 29.
        const gfx::Rect touchRect = flipAgainst(lineRect, flippedDrawingRect).insetBy(0, -kTouchSlop);
        if (touchRect.contains(point)) {
            const size_t index = lines[i].stringIndexForPosition({point.x - touchRect.x(), point.y - touchRect.y()});
            // Without a link here the search goes on: the slop makes the boxes of close lines
            // overlap, so the next line may hold one under the same point.
            if (auto link = linkAtCharacterIndex(index)) {
                return link;
            }
        }
    }
    return std::nullopt;
}

// The delegate's answer has two levels: an empty outer value keeps linkColor_, while an outer
// value holding no colour leaves the text's own colour. The delegate may also change the
// underline, as style is passed by reference.
void KVAttributedLabel::styleLink(gfx::AttributedString& text, const KVTextLink& link) const {
    gfx::UnderlineStyle style = underlineLinks_ ? gfx::UnderlineStyle::Single : gfx::UnderlineStyle::None;
    KVAttributedLabelDelegate::LinkColor color = linkColor_;
    if (auto delegate = delegate_.lock()) {
        if (auto chosen = delegate->colorForLink(link, style)) {
            color = *chosen;
        }
    }
    if (color) {
        text.setForegroundColor(link.range, *color);
    }
    // None is not written, so an underline the owner put in the text stays.
    if (static_cast<int>(style) > 0) {
        text.setUnderlineStyle(link.range, style);
    }
}

std::optional<gfx::AttributedString> KVAttributedLabel::attributedTextWithLinks() const {
    if (!attributedText_) {
        return std::nullopt;
    }
    gfx::AttributedString text = *attributedText_;
    if (!text.empty() && linkTypes_ != 0) {
        for (const auto& link : KVDataDetector(linkTypes_).matches(text.utf8())) {
            styleLink(text, link);
        }
    }
    // After the detected links, so a custom link wins where they overlap.
    for (const auto& link : customLinks_) {
        // A range reaching past the text is skipped: in a text of 10 units, a link at 8 of length
        // 2 is styled, one of length 3 is not.
        if (link.range.end() <= text.length()) {
            styleLink(text, link);
        }
    }
    return text;
}

// --- Settings

void KVAttributedLabel::setCenterVertically(bool center) {
    centerVertically_ = center;
    setNeedsDisplay();
}

void KVAttributedLabel::setExtendBottomToFit(bool extend) {
    extendBottomToFit_ = extend;
    setNeedsDisplay();
}

void KVAttributedLabel::setAutomaticallyAddLinksForType(uint64_t types) {
    linkTypes_ = types;
    setNeedsDisplay();
}

void KVAttributedLabel::setNeedsDisplay() {
    resetTextFrame();
    ui::View::setNeedsDisplay();
}

// --- Layout and drawing

void KVAttributedLabel::resetTextFrame() {
    textFrame_.reset();
}

const gfx::TextFrame* KVAttributedLabel::textFrame() {
    // The label's own setters (highlight, shadow) and a change of size redraw without passing through
    // setNeedsDisplay here, so a frame laid out for other bounds or from another styled text is stale too.
    auto text = attributedTextWithLinks();
    if (!text) {
        textFrame_.reset();
        return nullptr;
    }
    // Comes after the link styling, so the highlight colour covers the links as well. It is also
    // part of the text compared below, so switching the highlight causes a new layout.
    if (isHighlighted() && highlightedTextColor()) {
        text->setForegroundColor({0, text->length()}, *highlightedTextColor());
    }
    // Centring and extending are not compared here; their setters drop the frame through
    // setNeedsDisplay instead.
    if (textFrame_ && textFrameBoundsSize_ == bounds().size && laidOutText_ == *text) {
        return &*textFrame_;
    }
    const gfx::Framesetter framesetter(*text);
    gfx::Rect rect = bounds();
    if (centerVertically_ || extendBottomToFit_) {
        const double suggested = framesetter.suggestFrameSize({0, 0}, {rect.width(), kUnlimited}).size.height;
        if (extendBottomToFit_) {
            // Grow downwards (y is up here) with a margin, so a last line that measures a little short still shows.
            const double delta = std::max(0.0, std::ceil(suggested - rect.height())) + 10;
            // For 50 points of height and a suggested 62.3, delta is 13 + 10 = 23: the rectangle
            // runs from -23 to 50 and its top edge stays put.
            rect.origin.y -= delta;
            rect.size.height += delta;
        }
        if (centerVertically_) {
            // Text fills the rectangle from its top, so moving it down centres the text: with a
            // height of 100 and a suggested 40, y becomes -30, the top edge 70, and the text takes
            // 70 down to 30.
            rect.origin.y -= (rect.height() - suggested) / 2;
        }
    }
    drawingRect_ = rect;
    textFrameBoundsSize_ = bounds().size;
    textFrame_ = framesetter.createFrame({0, 0}, rect);
    // Moved from last, because the framesetter was built from this text.
    laidOutText_ = std::move(*text);
    return &*textFrame_;
}

void KVAttributedLabel::drawTextInRect(gfx::Context& context, const gfx::Rect& rect) {
    if (!attributedText_) {
        ui::Label::drawTextInRect(context, rect);
        return;
    }
    const gfx::TextFrame* frame = textFrame();
    gfx::Context::StateGuard guard(context);
    // Turns the context y up for the layout: at a height of 40, a layout y of 10 lands 30 points
    // below the top. The translation must precede the scaling, or the text would be moved the
    // wrong way.
    context.translate(0, bounds().height());
    context.scaleBy(1, -1);
    if (shadowColor()) {
        context.setShadow(shadowOffset(), 0, *shadowColor());
    }
    // Drawn before the text so that the box lies behind the letters.
    if (activeLink_) {
        drawActiveLinkHighlight(context, drawingRect_);
    }
    frame->draw(context);
}

// Needs activeLink_ and a laid-out textFrame_, both of which drawTextInRect has made sure of. A
// link that wraps gets separate boxes on each line it touches.
void KVAttributedLabel::drawActiveLinkHighlight(gfx::Context& context, const gfx::Rect& rect) const {
    gfx::Context::StateGuard guard(context);
    // Line origins count from the corner of the layout rectangle, so the drawing origin moves
    // there.
    context.translate(rect.x(), rect.y());
    context.setFillColor(highlightedLinkColor_);
    const gfx::TextRange linkRange = activeLink_->range;
    const auto& lines = textFrame_->lines();
    const auto& origins = textFrame_->lineOrigins();
    for (size_t i = 0; i < lines.size(); ++i) {
        const gfx::TextLine& line = lines[i];
        if (gfx::intersectRanges(line.range(), linkRange).length == 0) {
            continue;
        }
        // Neighbouring runs of the link join into one box; a run outside it closes the box.
        gfx::Rect box = gfx::Rect::null();
        for (const auto& run : line.runs()) {
            if (gfx::intersectRanges(run.range(), linkRange).length > 0) {
                const gfx::TypographicBounds metrics = run.typographicBounds();
                // Rounded out to whole points and grown by one on each side: a run from x 10.4 to
                // 30.6 becomes 10 to 31, then 9 to 32.
                const gfx::Rect runRect =
                    gfx::Rect{origins[i].x + line.offsetForStringIndex(run.range().location),
                              origins[i].y - metrics.descent, metrics.width, metrics.ascent + metrics.descent}
                        .integral()
                        .insetBy(-1, -1);
                box = box.unionWith(runRect);
            } else if (!box.isNull()) {
                context.fillRect(box);
                box = gfx::Rect::null();
            }
        }
        // A link that reaches the end of the line has no later run to close its box.
        if (!box.isNull()) {
            context.fillRect(box);
        }
    }
}

gfx::Size KVAttributedLabel::sizeThatFits(gfx::Size size) const {
    const auto text = attributedTextWithLinks();
    if (!text || text->empty()) {
        return {};
    }
    // A side of 0 (as sizeToFit passes for an empty label) sets no limit.
    const gfx::Size constraint{size.width > 0 ? size.width : kUnlimited, size.height > 0 ? size.height : kUnlimited};
    const gfx::Size fit = gfx::Framesetter(*text).suggestFrameSize({0, 0}, constraint).size;
    // Goes up to the next whole point, even from a whole one: 80.3 and 80 both give 81, so the
    // text is not squeezed by a fraction.
    return {std::floor(fit.width + 1), std::floor(fit.height + 1)};
}

// --- Touches

ui::ViewPtr KVAttributedLabel::hitTest(gfx::Point point, const ui::Event* event) {
    ui::ViewPtr answer = ui::Label::hitTest(point, event);
    // An answer other than the label itself, such as a subview, is left alone.
    if (answer.get() == this && onlyCatchTouchesOnLinks_ && !linkAtPoint(point)) {
        return nullptr; // to the views behind
    }
    return answer;
}

void KVAttributedLabel::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    (void)event;
    const gfx::Point point = touches.front()->locationInView(this);
    // Kept until the lift or a cancel, so the highlight stays while the finger moves.
    activeLink_ = linkAtPoint(point);
    touchStartPoint_ = point;
    setNeedsDisplay();
}

void KVAttributedLabel::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    // The touch belongs to the label from touch-down on.
    (void)touches;
    (void)event;
}

void KVAttributedLabel::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    (void)event;
    const gfx::Point point = touches.front()->locationInView(this);
    const auto linkAtEnd = linkAtPoint(point);
    // From (20, 30) to (28, 36) is a tap, with 8 and 6 both under 10. Ending at (31, 30) is not,
    // so the lift must then be on a link with the same range.
    const bool closeToStart = std::fabs(touchStartPoint_.x - point.x) < kTapDistance &&
                              std::fabs(touchStartPoint_.y - point.y) < kTapDistance;
    const gfx::TextRange endRange = linkAtEnd ? linkAtEnd->range : gfx::TextRange{};
    if (activeLink_ && (activeLink_->range == endRange || closeToStart)) {
        // A copy, so the link stays usable if activeLink_ is reset while the delegate or the
        // application is called.
        const KVTextLink link = *activeLink_;
        auto delegate = delegate_.lock();
        if (!delegate || delegate->attributedLabelShouldFollowLink(*this, link)) {
            ui::Application::sharedInstance().openURL(link.url);
        }
    }
    activeLink_.reset();
    setNeedsDisplay();
}

void KVAttributedLabel::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
    (void)touches;
    (void)event;
    // Ends the highlight without opening the link.
    activeLink_.reset();
    setNeedsDisplay();
}
