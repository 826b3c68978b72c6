/*
 * Builds a marked-up text into one attributed string and measures it. A build parses the input,
 * makes the string from the display text and lets each record call back into addLink or
 * insertImage, which only note links and pictures. After that walk, buildWithImages puts the
 * placeholders in and applyLinkStyle colours the links. Font, colour and spacing setters take
 * effect at the next build. The frame stored by sizeFit is what totalLines lays the text out in,
 * so sizeFit comes first.
 */
#include "KNClasses/Floors/RichText/KLRichText.h"

#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KNClasses/Floors/Components/Gif/KNGifImageView.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupParser.h"
#include "KNClasses/Floors/RichText/KNCoreTextHelper.h"

#include "platform/gfx/Framesetter.h"

#include <algorithm>
#include <cmath>

// Without a picture the box is empty, so ascent and descent cancel out. A picture 20 high on a
// font descent of 3 reports an ascent of 17 and a descent of 3.
gfx::Size KLCallBackUnit::boxSize() const {
    if (image.animated) {
        return image.animated->size();
    }
    return image.still ? image.still->size() : gfx::Size{};
}

KLRichText::KLRichText() = default;

void KLRichText::buildWithOriginString(std::string_view input) {
    sequence_.check();
    markup_ = KNNMarkupParser::markupValueByProcessingMarkupInString(input);
    originString_ = markup_->originalStr;
    // The blank keeps the string at one character or more, which buildWithImages needs when it
    // steps back to the last one. It also covers a text made only of known emoticon codes.
    const std::string display = markup_->markupStr.empty() ? std::string(" ") : markup_->markupStr;

    for (const auto& view : emotions_) {
        view->removeFromSuperview();
    }
    emotions_.clear();
    images_.clear();
    linkLocations_.clear();

    gfx::ParagraphStyle paragraph;
    paragraph.alignment = gfx::TextAlignment::Left;
    paragraph.lineBreakMode = gfx::LineBreakMode::WordWrap;
    paragraph.minimumLineHeight = font_.lineHeight() + linespace_;
    // Equal minimum and maximum fix the line height, so a tall picture does not push its line
    // apart.
    paragraph.maximumLineHeight = paragraph.minimumLineHeight;
    gfx::TextAttributes attributes;
    attributes.font = font_;
    attributes.foregroundColor = fontcolor_;
    attributes.paragraphStyle = paragraph;
    text_ = gfx::AttributedString::fromUtf8(display, attributes);

    for (const auto& record : markup_->markupElements) {
        // Record positions refer to the display text, so the string must stay free of placeholders
        // until the walk is over.
        record->attributingWithText(*this);
    }
    // Placeholders go in before the links are styled, because the noted link ranges already count
    // them.
    buildWithImages();
    applyLinkStyle();
}

void KLRichText::insertImage(const KNNMarkupPicture& picture, size_t index) {
    sequence_.check();
    auto unit = std::make_shared<KLCallBackUnit>();
    unit->index = index;
    unit->image = picture;
    if (picture.animated) {
        unit->gifview = KNGifImageView::create();
        unit->gifview->setImage(picture.animated);
        emotions_.push_back(unit->gifview);
    }
    images_.push_back(unit);
    // Links recorded already make room for the placeholder that goes in at the index.
    for (auto& link : linkLocations_) {
        if (link.range.location < index && index < link.range.end()) {
            ++link.range.length;
        } else if (index <= link.range.location) {
            ++link.range.location;
        }
    }
}

void KLRichText::addLink(const std::optional<std::string>& url, base::text::Range range) {
    sequence_.check();
    for (const auto& unit : images_) {
        if (unit->index > range.location && unit->index < range.end()) {
            ++range.length;
        } else if (unit->index <= range.location) {
            ++range.location;
        }
    }
    linkLocations_.push_back({range, url});
}

void KLRichText::buildWithImages() {
    sequence_.check();
    if (images_.empty() || !text_) {
        return;
    }
    // Sorting works on a copy, so images() keeps the order in which the pictures were noted.
    std::vector<std::shared_ptr<KLCallBackUnit>> order = images_;
    // Highest first, so that each placeholder lands at its place in the processed text; equal places keep
    // the order they were recorded in, left to right.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a->index > b->index; });
    for (const auto& unit : order) {
        size_t at = unit->index;
        // A picture at the very end has no character at its index, so the font is read from the
        // last one: index 2 in "ab" reads position 1. If no font is found there, both metrics stay
        // 0.
        if (at >= text_->length()) {
            at = text_->length() - 1;
        }
        if (const auto& font = text_->attributesAt(at).font) {
            unit->fontAscent = font->ascent();
            unit->fontDescent = font->descent();
        }
        text_->insert(std::min(unit->index, text_->length()), gfx::AttributedString::placeholder(unit));
    }
}

void KLRichText::applyLinkStyle() {
    sequence_.check();
    for (const auto& link : linkLocations_) {
        text_->setForegroundColor(link.range, linkcolor_);
        text_->setLink(link.range, link.url.value_or(""));
    }
}

int KLRichText::sizeFit(gfx::Size size, int numberOfLines) {
    sequence_.check();
    const gfx::Size measured = KNCoreTextHelper::attributedStringSizeWithinSizeAndLines(text_, size, numberOfLines);
    // The frame keeps the measured height as it is, while the returned height loses any fraction:
    // 37.5 returns 37. A new build leaves the frame alone, so measure again after it.
    frame_ = {0, 0, measured.width, measured.height};
    return static_cast<int>(measured.height);
}

int KLRichText::totalLines() const {
    if (!text_) {
        return 0;
    }
    const gfx::Framesetter setter(*text_);
    return static_cast<int>(setter.createFrame({0, 0}, {0, 0, frame_.width(), frame_.height()}).lines().size());
}
