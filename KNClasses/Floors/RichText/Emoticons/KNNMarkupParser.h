#pragma once
// The markup parser of the markup-based text engine (the attributed label and the Core Text rich text):
// mentions "@name(id)", emoticon codes "(...)" and "[...]", short links of the network's short-link host and
// HTML anchors to that host become a processed display text plus records with UTF-16 ranges into it
// (KNNMarkupAT, KNNMarkupEmotion, KNNMarkupLink, KNNMarkupHtmlLink).
//
// At every position the kinds are tried in the order mention, emoticon code, short link, anchor, any single
// character; a matched token is then classified by the first kind found anywhere in it. Line terminators
// other than the line feed lie outside every token and are dropped.
//
// Not for: the main feed texts (KNNCustomTextParser). Stateless; any thread.

#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupValue.h"

#include <string>
#include <string_view>

class KNNMarkupParser {
public:
    static KNNMarkupValue markupValueByProcessingMarkupInString(std::string_view text);

    // The host of the short links the parser links: the configured host "shortLink", else "t.kelvor.cn".
    static std::string shortLinkHost();
    // For a deployment whose short links live on another host; an empty host returns to the configured one.
    static void setShortLinkHost(std::string host);
};
