/*
 * Turns marked-up text into an attributed string with links and inline pictures, and draws it.
 * startParseRichText parses the stored text and queues the result. When the queue runs it, the
 * markup records fill building_, links_ and pictures_, and attributedTextDidChange adds the
 * placeholders and hands the text to the base label. drawTextInRect then lets the base draw the
 * text and paints the pictures at their placeholders. A shared_ptr must own the label before a
 * text is parsed, since the queued work is made from shared_from_this.
 */
#include "KNClasses/Floors/RichText/KNNAttributedLabel.h"

#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupParser.h"
#include "KNClasses/Floors/RichText/KLRichText.h"
#include "KNClasses/Floors/RichText/KLRichTextLabel.h"

#include "platform/base/DispatchQueue.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Framesetter.h"

#include <algorithm>

std::shared_ptr<KNNAttributedLabel> KNNAttributedLabel::create(const gfx::Rect& frame) {
    auto label = std::make_shared<KNNAttributedLabel>(frame);
    // The label is its own delegate for link taps. This needs the finished shared_ptr, so the
    // constructor cannot do it.
    label->setDelegate(label);
    return label;
}

KNNAttributedLabel::KNNAttributedLabel(const gfx::Rect& frame)
    : KVAttributedLabel(frame),
      font_(gfx::Font::fontWithName("AmericanTypewriter", kFontSize).value_or(gfx::Font::systemFont(kFontSize))) {
    setBackgroundColor(gfx::Color::white(0.5));
    setNumberOfLines(0);
    setLineBreakMode(gfx::LineBreakMode::CharWrap);
    setAutoDetectLinks(false);
    // Called on the base because font_ already holds the font; the label keeps its own copy as the
    // starting font of later parses.
    KVAttributedLabel::setFont(font_);
    setHighlightedLinkColor(gfx::Color::rgba(1, 0, 0, 1));
    setUnderlineLinks(false);
}

void KNNAttributedLabel::setRichText(std::optional<std::string> text) {
    richText_ = std::move(text);
    if (!richText_) {
        // Without a text an empty value is applied within this call, not through the queue, so the
        // former text's links and pictures are dropped at once.
        startParseRichText(KNNMarkupValue{});
        return;
    }
    startParseRichText();
}

// Parses the stored text anew on each call, so calling it after setFont shows the same text in the
// new font. The parsed value moves into the queued work, and a later change of richText_ does not
// alter it.
void KNNAttributedLabel::startParseRichText() {
    KNNMarkupValue value = KNNMarkupParser::markupValueByProcessingMarkupInString(richText_.value_or(""));
    // The queued work holds the label until it has shown the text.
    base::mainQueue().async([self = std::static_pointer_cast<KNNAttributedLabel>(shared_from_this()),
                             value = std::move(value)] { self->startParseRichText(value); });
}

void KNNAttributedLabel::startParseRichText(const KNNMarkupValue& value) {
    gfx::TextAttributes attributes;
    attributes.font = font_;
    building_ = gfx::AttributedString::fromUtf8(value.markupStr, attributes);
    links_.clear();
    pictures_.clear();
    // Records give positions in the processed text. The placeholders must wait until the loop is
    // done, because one inserted earlier would shift the positions of the records still to come.
    for (const auto& record : value.markupElements) {
        record->prepareMarkupForLabel(*this);
    }
    attributedTextDidChange();
}

void KNNAttributedLabel::addLink(const std::optional<std::string>& url, base::text::Range range) {
    links_.emplace_back(url, range);
}

void KNNAttributedLabel::insertImage(const KNNMarkupPicture& picture, size_t index) {
    auto unit = std::make_shared<KLCallBackUnit>();
    unit->index = index;
    unit->image = picture;
    pictures_.push_back(std::move(unit));
}

void KNNAttributedLabel::setFont(const gfx::Font& font) {
    font_ = font;
    KVAttributedLabel::setFont(font);
}

// Changes building_, not the shown text, so it has an effect only while the records apply
// themselves; the next parse starts building_ afresh. The same holds for the colour and line
// height below.
void KNNAttributedLabel::setFont(const gfx::Font& font, base::text::Range range) {
    building_.setFont(range, font);
}

void KNNAttributedLabel::setTextColor(const gfx::Color& color, base::text::Range range) {
    building_.setForegroundColor(range, color);
}

void KNNAttributedLabel::setLineHeight(double height, base::text::Range range) {
    gfx::ParagraphStyle style;
    style.lineBreakMode = gfx::LineBreakMode::CharWrap;
    // Equal minimum and maximum pin the line to one height, whatever the fonts in it would need.
    style.minimumLineHeight = height;
    style.maximumLineHeight = height;
    building_.setParagraphStyle(range, style);
}

// Must run once per parse: it changes building_ and links_ in place, so a second run would insert
// the placeholders again.
void KNNAttributedLabel::attributedTextDidChange() {
    // Placeholders from the last position down, so that each lands at its place; every link moves past the
    // pictures before it and grows by the ones inside it.
    std::stable_sort(pictures_.begin(), pictures_.end(),
                     [](const auto& a, const auto& b) { return a->index > b->index; });
    for (const auto& unit : pictures_) {
        // The placeholder takes its ascent and descent from the text at its place; drawTextInRect
        // uses the same descent to find the bottom of the picture.
        if (const auto& font = building_.attributesAt(std::min(unit->index, building_.length())).font) {
            unit->fontAscent = font->ascent();
            unit->fontDescent = font->descent();
        }
        building_.insert(std::min(unit->index, building_.length()), gfx::AttributedString::placeholder(unit));
        // Example: pictures at 5 and 2 and a link at 3 with length 4. Picture 5 lies inside, so
        // the length becomes 5; picture 2 lies before, so the location becomes 4. A picture
        // exactly at the link's start pushes the link on, and one at its end changes nothing.
        for (auto& [url, range] : links_) {
            if (range.location < unit->index && unit->index < range.end()) {
                ++range.length;
            } else if (unit->index <= range.location) {
                ++range.location;
            }
        }
    }
    setAttributedText(building_);
    for (const auto& [url, range] : links_) {
        addCustomLink(url.value_or(""), range);
    }
    setNeedsDisplay();
}

bool KNNAttributedLabel::attributedLabelShouldFollowLink(KVAttributedLabel&, const KVTextLink& link) {
    // A link without a url was added with an empty string, so an empty string is turned back into
    // no url here.
    KLRichTextLabel::openLink(link.url.empty() ? std::nullopt : std::optional<std::string>(link.url), *this);
    return false; // opened here, never by the application
}

void KNNAttributedLabel::drawTextInRect(gfx::Context& context, const gfx::Rect& rect) {
    KVAttributedLabel::drawTextInRect(context, rect);
    if (pictures_.empty() || !attributedText()) {
        return;
    }
    // The same layout as the text's, for the places of the pictures' runs.
    const gfx::Rect area = drawingRect();
    const gfx::TextFrame frame = gfx::Framesetter(*attributedText()).createFrame({0, 0}, area);
    gfx::Context::StateGuard guard(context);
    // Line origins are used with y growing upwards from the bottom, so the whole context is
    // flipped first.
    context.translate(0, bounds().height());
    context.scaleBy(1, -1);
    for (size_t i = 0; i < frame.lines().size(); ++i) {
        const auto& line = frame.lines()[i];
        const gfx::Point origin = frame.lineOrigins()[i];
        for (const auto& run : line.runs()) {
            const auto unit = std::dynamic_pointer_cast<const KLCallBackUnit>(run.runDelegate());
            // An emoticon shows its first picture here: this label does not play animations.
            const gfx::ImagePtr picture =
                unit ? (unit->image.still ? unit->image.still
                                          : (unit->image.animated ? unit->image.animated->image() : nullptr))
                     : nullptr;
            if (!picture) {
                continue;
            }
            const double x = area.x() + origin.x + line.offsetForStringIndex(run.range().location);
            // The origin lies on the baseline; going down by the descent gives the bottom edge of
            // the picture's box.
            const double y = area.y() + origin.y - unit->fontDescent;
            // The image stands upright: flip back around its own box.
            gfx::Context::StateGuard inner(context);
            // Example: with y 30 and a height of 20 the origin moves to 50, and after the flip the
            // image fills 50 down to 30.
            context.translate(x, y + unit->boxSize().height);
            context.scaleBy(1, -1);
            context.drawImage(*picture, {0, 0, unit->boxSize().width, unit->boxSize().height});
        }
    }
}
