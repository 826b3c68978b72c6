#pragma once
// Turns one text with the network's inline markup into the rich-text elements that show it, laid out for a
// width while it parses: @-mentions "@name(id)", emoticon codes "(微笑)" / "[al06]", HTML anchors, bare web
// links, topics "#topic#(link)" and the group-number search "搜索群号" followed by digits. Everything else is
// plain text. Text elements wrap themselves; emoticons (16 by 16, top-aligned) are wrapped here. Under a line
// or height limit the parse stops at the element that was cut with "...".
//
// params.type picks the kinds recognised (bit 1 mentions, bit 2 anchors, links and group searches, bit 4
// emoticons; topics with bit 1 or 4, group searches with bit 2 or 4); params.skipType the kinds that become
// actionable (bit 1 mentions: type 3 with id and name, else 5; bit 2 links, topics and group searches: type
// 8, else plain 0).
//
// Stateless; any thread, several at once: the elements measure in place.

#include "KNClasses/Floors/RichText/Emoticons/KNEmotion.h"
#include "KNClasses/Floors/RichText/KNNElementBase.h"
#include "platform/base/Regex.h"
#include "platform/base/Status.h"

#include <optional>
#include <string_view>

class KNNCustomTextParser {
public:
    static constexpr double kEmotionSize = 16;

    // The elements in reading order; fails (kFormatDomain) for an empty text, a width that is not positive, a
    // font that cannot be had, or a type that selects no markup.
    static base::Result<KNNElementArray> parseText(std::string_view text, const KNNLayoutParams& params);

    // The expression of a markup mask, built anew; nothing when the mask selects no pattern.
    static std::optional<base::Regex> regularExpressionForType(int type);

    // A code of the default, ali or jj sets (downloaded default emoticons included), with a usable path.
    static std::optional<KNEmotion> getEmotionWithEscapeCode(std::string_view code);
    // The picture path of any code the emoticon tables know.
    static std::optional<std::string> getEmotionPathWithEscapeCode(std::string_view code);
};
