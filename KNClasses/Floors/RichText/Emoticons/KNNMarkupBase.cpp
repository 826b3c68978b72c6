/*
 * Applies a record's optional style to a label and decides whether a text can serve as a link's
 * URL.
 */
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupBase.h"

#include <cctype>

void KNNMarkupBase::prepareMarkupStyleForLabel(KNNMarkupLabelTarget& label) const {
    if (!style_) {
        return;
    }
    if (style_->font) {
        label.setFont(*style_->font, range_);
    }
    if (style_->textColor) {
        label.setTextColor(*style_->textColor, range_);
    }
    if (style_->lineSpace != 0) {
        // A style without a font measures from the label's own font, so line spacing can be set
        // alone.
        const double height = style_->font ? style_->font->lineHeight() : label.font().lineHeight();
        label.setLineHeight(height + style_->lineSpace, range_);
    }
}

std::optional<std::string> KNNMarkupBase::urlFromString(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return std::nullopt;
    }
    static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=%";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up are refused before isalnum, so the locale has no say and a URL with
        // unescaped non-ASCII text gives no value.
        if (c >= 0x80 || !(std::isalnum(c) || kAllowed.find(static_cast<char>(c)) != std::string_view::npos)) {
            return std::nullopt;
        }
        // An escape needs two hex digits after the percent sign: "%4F" passes, while "%4" at the
        // end fails because i + 2 reaches the size.
        if (c == '%' && (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(text[i + 2])))) {
            return std::nullopt;
        }
    }
    return std::string(text);
}
