#include "KNClasses/Floors/RichText/KNNPieceElement.h"

#include "platform/base/Text.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/gfx/Typesetter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr std::string_view kPieceEllipsis = "...";

bool isSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// The characters of one text in UTF-16 units, as the client counts them, shaped once as a whole: the width of a
// character or of a line so far is the sum of the shaped clusters in it, so breaking a text into lines measures
// it once however many lines it takes.
class CharacterWalk {
public:
    // Well-formed text is read in place; only ill-formed text is repaired into a copy of its own.
    CharacterWalk(std::string_view text, const gfx::Font& font)
        : repaired_(base::text::isValidUtf8(text) ? std::string() : base::text::toValidUtf8(text)),
          utf8_(repaired_.empty() ? text : std::string_view(repaired_)), font_(font),
          shaped_(gfx::AttributedString::fromUtf8(utf8_, attributesOf(font))) {}

    size_t length() const { return utf16().size(); }

    // The end of the character at i: the next unit, or the end of the composed sequence around a surrogate.
    size_t characterEnd(size_t i) const {
        if (!isSurrogate(utf16()[i])) {
            return i + 1;
        }
        const base::text::Range range = base::text::composedCharacterRange(utf8_, i);
        return std::max(i + 1, range.end());
    }

    std::string substring(size_t from, size_t to) const {
        return base::text::fromUtf16(std::u16string_view(utf16()).substr(from, to - from));
    }

    double characterWidth(size_t from, size_t to) const { return width(from, to); }

    // The characters from..to as shaped with the whole text, to be drawn as they were measured.
    std::shared_ptr<const KNNTextUIElement::Shaped> shapedLine(size_t from, size_t to) const {
        if (from >= to) {
            return nullptr;
        }
        return std::make_shared<const KNNTextUIElement::Shaped>(KNNTextUIElement::Shaped{
            shaped_.createLine({from, to - from}), font_, font_.usesFixedFace(), std::nullopt});
    }

    // The last line of the walk: the runs it wholly holds move into it, and the walk is done.
    std::shared_ptr<const KNNTextUIElement::Shaped> takeLastLine(size_t from, size_t to) {
        if (from >= to) {
            return nullptr;
        }
        return std::make_shared<const KNNTextUIElement::Shaped>(KNNTextUIElement::Shaped{
            std::move(shaped_).takeLine({from, to - from}), font_, font_.usesFixedFace(), std::nullopt});
    }

    double width(size_t from, size_t to) const { return from >= to ? 0 : shaped_.width({from, to - from}); }

private:
    static gfx::TextAttributes attributesOf(const gfx::Font& font) {
        gfx::TextAttributes attributes;
        attributes.font = font;
        return attributes;
    }

    // The UTF-16 units the typesetter shaped: the text as the client counts it.
    const std::u16string& utf16() const { return shaped_.attributedString().string(); }

    std::string repaired_;
    std::string_view utf8_;
    const gfx::Font& font_;
    gfx::Typesetter shaped_;
};

} // namespace

void KNNPieceElement::setText(std::string_view text, KNNLayoutParams& params) {
    if (const auto font = firstLayoutFont(params)) {
        firstLayout(text, params, *font);
    }
}

void KNNPieceElement::layoutWithParams(KNNLayoutParams& params) {
    const std::string text = relayoutText();
    const auto font = relayoutFont(params);
    pieces_.clear();
    if (font) {
        relayout(text, params, *font);
    }
}

void KNNPieceElement::firstLayout(std::string_view text, KNNLayoutParams& params, const gfx::Font& font) {
    lineLayout(text, params, font, firstLayoutRules());
}

void KNNPieceElement::lineLayout(std::string_view text, KNNLayoutParams& params, const gfx::Font& font,
                                 const FirstLayoutRules& rules) {
    const double width = params.width;
    const double lineSpace = rules.wholeLineSpace ? std::trunc(params.lineSpace) : params.lineSpace;
    const double padding = rules.lastLinePadding ? std::trunc(params.lastLinePaddingEnd) : 0;
    const int clipType = params.clipType;
    const double clipValue = params.clipValue;
    const double lineHeight = font.lineHeight();
    const double ellipsis = gfx::TextMeasure::ellipsisWidth(font);
    int line = params.currentLine;

    auto isLastLine = [&](double y) {
        if (clipType == 1) {
            // At or past the limit: an element that starts beyond it is cut on its first line.
            return static_cast<double>(line) >= clipValue;
        }
        if (clipType == 2) {
            return y + lineHeight + lineSpace + lineHeight >= clipValue;
        }
        return false;
    };
    bool lastLine = isLastLine(params.originY);

    pieces_.clear();
    if (text.empty()) {
        return;
    }
    CharacterWalk walk(text, font);
    const size_t length = walk.length();
    double x = params.originX;
    double lineX = params.originX;
    double lineY = params.originY;
    size_t lineStart = 0;
    for (size_t i = 0; i < length;) {
        const size_t end = walk.characterEnd(i);
        const double w = walk.characterWidth(i, end);
        const double rawLimit = lastLine ? width - padding : width;
        const double limit = rules.wholeLimit ? std::trunc(rawLimit) : rawLimit;
        const double reserve = lastLine ? ellipsis : 0;
        if (x + w + reserve > limit) {
            // The running sum misses kerning: measure the line so far before deciding.
            x = lineX + walk.width(lineStart, i);
            if (x + w + reserve > limit) {
                KNNTextUIElement piece{{lineX, lineY, limit - lineX, lineHeight}, walk.substring(lineStart, i), nullptr};
                lineY += lineSpace + lineHeight;
                if (lastLine) {
                    // Drawn as text: "..." was added to what was measured.
                    piece.text += kPieceEllipsis;
                    setType(kTypeText);
                    pieces_.push_back(std::move(piece));
                    params.isClipCompleted = true;
                    return;
                }
                piece.shaped = walk.shapedLine(lineStart, i);
                pieces_.push_back(std::move(piece));
                ++line;
                lastLine = isLastLine(lineY);
                x = 0;
                lineX = 0;
                lineStart = i;
            }
        }
        if (end >= length) {
            std::string rest = walk.substring(lineStart, length);
            const double restWidth = walk.width(lineStart, length);
            pieces_.push_back({{lineX, lineY, std::min(restWidth, limit - lineX), lineHeight},
                               std::move(rest),
                               walk.takeLastLine(lineStart, length)});
            params.isClipCompleted = false;
            if (clipType == 1) {
                params.currentLine = line;
            }
        }
        x += w;
        i = end;
    }
}

void KNNPieceElement::relayout(std::string_view text, const KNNLayoutParams& params, const gfx::Font& font) {
    // The first layout without a last line: no cut, no padding, the width as it is, nothing written back.
    KNNLayoutParams unlimited = params;
    unlimited.clipType = 0;
    lineLayout(text, unlimited, font, {.wholeLineSpace = false, .lastLinePadding = false, .wholeLimit = false});
}

std::string KNNPieceElement::joinedText() const {
    std::string joined;
    for (const auto& piece : pieces_) {
        joined += piece.text;
    }
    return joined;
}

void KNNPieceElement::move(gfx::Point offset) {
    for (auto& piece : pieces_) {
        piece.frame.origin.x += offset.x;
        piece.frame.origin.y += offset.y;
    }
}

void KNNPieceElement::moveTo(gfx::Point point) {
    const gfx::Point from = origin();
    move({point.x - from.x, point.y - from.y});
}

void KNNPieceElement::lastLineMove(gfx::Point offset) {
    if (!pieces_.empty()) {
        pieces_.back().frame.origin.x += offset.x;
        pieces_.back().frame.origin.y += offset.y;
    }
}

gfx::Rect KNNPieceElement::lastElementFrame() const {
    return pieces_.empty() ? gfx::Rect{} : pieces_.back().frame;
}

gfx::Point KNNPieceElement::origin() const {
    return pieces_.empty() ? gfx::Point{} : pieces_.front().frame.origin;
}

double KNNPieceElement::top() const {
    return pieces_.empty() ? 0 : pieces_.front().frame.y();
}

double KNNPieceElement::bottom() const {
    return pieces_.empty() ? 0 : pieces_.back().frame.y() + pieces_.back().frame.height();
}

double KNNPieceElement::left() const {
    double smallest = FLT_MAX;
    for (const auto& piece : pieces_) {
        smallest = std::min(smallest, piece.frame.x());
    }
    return smallest;
}

double KNNPieceElement::right() const {
    return pieces_.empty() ? 0 : pieces_.front().frame.x() + pieces_.front().frame.width();
}

double KNNPieceElement::width() const {
    if (pieces_.empty()) {
        return FLT_MAX;
    }
    double largest = 0;
    for (const auto& piece : pieces_) {
        largest = std::max(largest, piece.frame.x() + piece.frame.width());
    }
    return largest - left();
}

double KNNPieceElement::height() const {
    return pieces_.empty() ? 0 : bottom() - top();
}

gfx::Point KNNPieceElement::lastLineTopRight() const {
    if (pieces_.empty()) {
        return {};
    }
    const gfx::Rect& last = pieces_.back().frame;
    return {last.x() + last.width(), last.y()};
}

bool KNNPieceElement::isPointInElement(gfx::Point point) const {
    return std::any_of(pieces_.begin(), pieces_.end(), [&](const auto& piece) { return piece.isContain(point); });
}
