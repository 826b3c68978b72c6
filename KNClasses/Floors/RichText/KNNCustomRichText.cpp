/*
 * Keeps the elements of one text and a frame whose size follows them. The text setters build
 * layout parameters from the stored settings, replace the elements and measure again. Relayout,
 * insertion and the last-line shift work on the elements already there and go through updateFrame
 * as well. Settings are read when a text is set or laid out, so changing one later has no effect
 * on the present elements until the next such call.
 */
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include "KNClasses/Floors/RichText/KNNCustomTextParser.h"
#include "KNClasses/Floors/RichText/KNNElementText.h"
#include "KNClasses/Floors/RichText/KNNElements.h"

#include <algorithm>
#include <cmath>

// Font, start point and line spacing only. A relayout uses just these, so the markup, clip and
// last-line padding settings do not reach it.
KNNLayoutParams KNNCustomRichText::fontParams(double width) const {
    KNNLayoutParams params;
    params.fontKey = fontKey_;
    params.boldFont = boldFont_;
    params.fontSize = fontSize_;
    params.fontName = fontName_;
    params.originX = originalPnt_.x;
    params.originY = originalPnt_.y;
    params.width = width;
    params.lineSpace = lineSpace_;
    return params;
}

KNNLayoutParams KNNCustomRichText::textParams(double width) const {
    KNNLayoutParams params = fontParams(width);
    params.type = parseType_;
    params.clipType = clipType_;
    params.clipValue = clipValue_;
    params.skipType = skipType_;
    params.lastLinePaddingEnd = lastLinePadding_;
    return params;
}

void KNNCustomRichText::setRichText(std::string_view text, double width) {
    // Nothing to lay out when the text does not parse.
    richData_ = base::optionalOf(KNNCustomTextParser::parseText(text, textParams(width)));
    updateFrame();
}

void KNNCustomRichText::setUnparsed(std::string_view text, double width, int32_t actionType) {
    KNNLayoutParams params = textParams(width);
    // Overrides the stored skip mask and end padding; the clip settings copied by textParams still
    // apply, so an unparsed text can be cut too.
    params.skipType = 255;
    params.lastLinePaddingEnd = 0;
    auto element = std::make_shared<KNNElementText>();
    element->setType(KNNElementBase::kTypeTitle);
    element->setActionType(actionType);
    element->setText(text, params);
    richData_ = KNNElementArray{element};
    updateFrame();
}

void KNNCustomRichText::setTitleText(std::string_view text, double width, int32_t actionType) {
    setUnparsed(text, width, actionType);
}

void KNNCustomRichText::setTextWithoutParsing(std::string_view text, double width) {
    setUnparsed(text, width, 0);
}

void KNNCustomRichText::layoutWithWidth(double width) {
    // Written as a negated comparison so that a NaN width is refused along with zero and negative
    // ones.
    if (!(width > 0) || !richData_) {
        return;
    }
    KNNLayoutParams params = fontParams(width);
    for (const auto& element : *richData_) {
        element->layoutWithParams(params);
        // The end of this element is the start of the next, so array order is layout order; only
        // the first one starts at originalPnt_.
        const gfx::Point next = element->lastLineTopRight();
        params.originX = next.x;
        params.originY = next.y;
    }
    updateFrame();
}

void KNNCustomRichText::updateFrame() {
    // A text that gave no elements covers nothing: the size of an earlier text must not stay.
    const auto size = richData_ ? KNNElements::coveredSize(*richData_) : std::nullopt;
    frame_.size = size.value_or(gfx::Size{});
}

void KNNCustomRichText::insertRichElement(const KNNElementPtr& element, size_t index) {
    if (!element) {
        return;
    }
    // There is no array after a failed parse or before the first text, and an element may still be
    // composed in.
    if (!richData_) {
        richData_.emplace();
    }
    KNNElements::insert(*richData_, element, index);
    updateFrame();
}

std::optional<KNNElementArray> KNNCustomRichText::getLastLineElementsArray() const {
    if (!richData_ || richData_->empty()) {
        return std::nullopt;
    }
    if (richData_->size() == 1) {
        return richData_;
    }
    KNNElementArray lastLine{richData_->back()};
    const double y = std::trunc(lastElementFrame().y());
    // Stops at the first element that starts at another height: starts at 0, 20, 20 give the last
    // two. One that starts higher and wraps into the last line ends the search and is not
    // included.
    for (auto it = richData_->rbegin() + 1; it != richData_->rend(); ++it) {
        if ((*it)->origin().y != y) {
            break;
        }
        lastLine.push_back(*it);
    }
    return lastLine;
}

void KNNCustomRichText::setLastLineAdd(double distance) {
    const auto lastLine = getLastLineElementsArray();
    if (distance == 0 || !lastLine) {
        return;
    }
    for (const auto& element : *lastLine) {
        element->lastLineMove({0, distance});
    }
    updateFrame();
    // Has to follow updateFrame, which replaces the whole size and would discard the added height.
    frame_.size.height += distance;
}

std::string KNNCustomRichText::richText() const {
    return richData_ ? KNNElements::joinedText(*richData_) : std::string();
}

gfx::Point KNNCustomRichText::lastLineTopRight() const {
    return richData_ ? KNNElements::lastLineTopRight(*richData_) : gfx::Point{};
}

gfx::Rect KNNCustomRichText::lastElementFrame() const {
    return richData_ ? KNNElements::lastElementFrame(*richData_) : gfx::Rect{};
}
