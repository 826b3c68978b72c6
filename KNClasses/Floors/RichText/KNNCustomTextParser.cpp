/*
 * Splits a text into markup and plain pieces in one pass over the matches of a combined
 * expression, laying out each piece as it is made. parseText checks the input, picks the
 * expression for the mask and hands both to a Parse object, which carries the position, line
 * number and last-line flag from element to element. Plain text between matches is collected and
 * flushed before the markup that follows it, which keeps the elements in reading order. When an
 * element completes the clip limit, the run ends and the remaining text is dropped.
 */
#include "KNClasses/Floors/RichText/KNNCustomTextParser.h"

#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"
#include "KNClasses/Floors/RichText/KNNElementAt.h"
#include "KNClasses/Floors/RichText/KNNElementEmotion.h"
#include "KNClasses/Floors/RichText/KNNElementText.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/Text.h"

#include <array>
#include <cmath>

namespace {

// The network's markup, character for character.
constexpr std::string_view kAtPattern = R"re(@([^@()])+?\(\d+\))re";
constexpr std::string_view kEmotionPattern = R"re((\[[a-zA-Z0-9\u4e00-\u9fa5]+?\])|(\([a-zA-Z0-9\u4e00-\u9fa5]+?\)))re";
// Only the first ^ in a class negates; the later ones are literal, so a link or a shown text that
// contains a caret does not match.
constexpr std::string_view kAnchorPattern = R"re(<a [^>]*href=['"](https?://[^ ^'^"]+)['"][^>]*>[^>^<]*</a>)re";
// Ends at whitespace, @ or a bracket. That keeps the closing ")" of a topic out when this pattern
// is used to pull the link from it.
constexpr std::string_view kLinkPattern = R"re((https?://[^\s@\(\)\[\]（）【】]+))re";
constexpr std::string_view kTopicPattern = R"re(#[\w\d\s^#，。！？,.!?]*#{1}\(https?://[^\s@\(\)\[\]（）【】]+\))re";
constexpr std::string_view kGroupPattern = "搜索群号[0-9]+";
// Searched inside a match.
constexpr std::string_view kAtIdPattern = R"re(\(\d+\))re";
constexpr std::string_view kHrefPattern = R"re(href=['"](https?://[^ ^'^"]+)['"])re";
constexpr std::string_view kAnchorTextPattern = R"re((?<=>).*(?=</a>))re";
constexpr std::string_view kTopicTextPattern = R"re(#[\w\d\s^#，。！？,.!?]*#{1})re";
constexpr std::string_view kDigitsPattern = "[0-9]+";

constexpr std::string_view kGroupPrefix = "搜索群号";
constexpr std::string_view kEllipsis = "...";

// Compiling is most of the cost of a parse: each expression is compiled once and then matched from any thread.
struct InnerPatterns {
    base::Regex atId{kAtIdPattern};
    base::Regex href{kHrefPattern};
    base::Regex anchorText{kAnchorTextPattern};
    base::Regex topicText{kTopicTextPattern};
    base::Regex link{kLinkPattern};
    base::Regex digits{kDigitsPattern};
};

// Built on first use, which the language makes safe between threads, and not destroyed at exit,
// when another thread may still be parsing.
const InnerPatterns& inner() {
    static base::NoDestructor<const InnerPatterns> patterns;
    return *patterns;
}

std::optional<std::string> firstMatch(const base::Regex& regex, std::string_view text) {
    if (auto match = regex.findFirst(text)) {
        return match->text();
    }
    return std::nullopt;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Every kind of markup starts with one of these: most feed texts have none, and a search of the expression
// costs the text's UTF-16 copy and a matcher.
bool mayHoldMarkup(std::string_view text) {
    // A needless yes only costs a search, but a wrong no would leave markup as plain text. A new
    // pattern therefore needs its opening characters added here.
    return text.find_first_of("@([<#") != std::string_view::npos || text.find("http") != std::string_view::npos ||
           text.find(kGroupPrefix) != std::string_view::npos;
}

// The state of a single parse. An object is good for one run, which moves the elements out, and it
// holds a reference to the parameters, so they must outlive it.
class Parse {
public:
    Parse(const KNNLayoutParams& params, const gfx::Font& font)
        : params_(params), lineHeight_(font.lineHeight()), x_(params.originX), y_(params.originY),
          line_(params.currentLine) {
        reevaluateLastLine();
    }

    KNNElementArray run(std::string_view text, const base::Regex& regex) {
        const int type = params_.type;
        for (const auto& match : mayHoldMarkup(text) ? regex.findAll(text) : std::vector<base::Regex::Match>()) {
            const std::string& matched = match.text();
            const size_t start = match.groups[0].byteOffset;
            const size_t end = start + match.groups[0].byteLength;
            // The first characters tell which alternative matched. The mask tests repeat those in
            // regularExpressionForType and have to change together with them.
            if ((type & 1) && startsWith(matched, "@")) {
                // flush returns false when the plain text before the match already completed the
                // limit; the markup is then not added.
                flush(text, start, end) && addMention(matched);
            } else if ((type & 4) && (startsWith(matched, "(") || startsWith(matched, "["))) {
                const auto emotion = KNEmotionCacheManager::getEmotionWithEscapeCode(matched);
                if (!emotion) {
                    continue; // an unknown code stays in the plain text around it
                }
                flush(text, start, end) && placeEmotion(*emotion);
            } else if ((type & 2) && startsWith(matched, "<a")) {
                flush(text, start, end) && addAnchor(matched);
            } else if ((type & 2) && startsWith(matched, "http")) {
                flush(text, start, end) && addLink(matched, matched);
            } else if ((type & 5) && startsWith(matched, "#")) {
                flush(text, start, end) && addLink(firstMatch(inner().topicText, matched).value_or(""),
                                                   firstMatch(inner().link, matched).value_or(""));
            } else if ((type & 6) && startsWith(matched, kGroupPrefix)) {
                // The digits alone become the link: "搜索群号12345" is shown in full and carries
                // "12345".
                flush(text, start, end) && addLink(matched, firstMatch(inner().digits, matched).value_or(""));
            }
            if (stopped_) {
                return std::move(elements_);
            }
        }
        // The rest after the last used match; without any match consumed_ is 0 and the whole text
        // becomes one plain element.
        pending_.append(text.substr(consumed_));
        flushPending();
        return std::move(elements_);
    }

private:
    KNNLayoutParams elementParams() const {
        KNNLayoutParams element;
        element.width = params_.width;
        element.originX = x_;
        element.originY = y_;
        element.font = params_.font;
        element.fontKey = params_.fontKey;
        element.fontName = params_.fontName;
        element.boldFont = params_.boldFont;
        // With a skin key the caller's size is ignored and 16 is passed.
        element.fontSize = params_.fontKey ? 16 : params_.fontSize;
        element.lineSpace = params_.lineSpace;
        element.clipType = params_.clipType;
        element.clipValue = params_.clipValue;
        element.currentLine = line_;
        element.lastLinePaddingEnd = std::trunc(params_.lastLinePaddingEnd);
        return element;
    }

    // Once YES, it stays YES.
    void reevaluateLastLine() {
        if (params_.clipType == 1) {
            // At or past the limit: a text that starts beyond it is cut too.
            lastLine_ = lastLine_ || static_cast<double>(line_) >= params_.clipValue;
        } else if (params_.clipType == 2) {
            // Asks whether one more line would fit below this one. With line height 20, spacing 4
            // and a limit of 60, y = 0 gives 44 and leaves room, while y = 24 gives 68 and makes
            // this the last line.
            lastLine_ = lastLine_ || y_ + lineHeight_ + params_.lineSpace + lineHeight_ > params_.clipValue;
        }
    }

    // Lays out one element and takes back where it ended; false when it completed the limit.
    bool add(const std::shared_ptr<KNNPieceElement>& element, std::string_view text, KNNLayoutParams params) {
        // params is this call's own copy; after setText it holds the line the element ended on and
        // whether the limit cut it.
        element->setText(text, params);
        // Stored before the limit is checked, so the element that was cut stays in the result.
        elements_.push_back(element);
        line_ = params.currentLine;
        if (params.isClipCompleted) {
            stopped_ = true;
            return false;
        }
        reevaluateLastLine();
        const gfx::Point next = element->lastLineTopRight();
        x_ = next.x;
        y_ = next.y;
        return true;
    }

    // The plain text before a match becomes an element of its own.
    bool flush(std::string_view text, size_t matchStart, size_t matchEnd) {
        // Starts at the end of the last match that was used, so skipped emoticon codes in between
        // are picked up as plain text.
        pending_.append(text.substr(consumed_, matchStart - consumed_));
        consumed_ = matchEnd;
        return flushPending();
    }

    bool flushPending() {
        // Two matches side by side have nothing between them, and no empty element is made.
        if (pending_.empty()) {
            return true;
        }
        const std::string pending = std::move(pending_);
        pending_.clear();
        return add(std::make_shared<KNNElementText>(), pending, elementParams());
    }

    bool addMention(const std::string& matched) {
        // For "@Tom(42)" the id match is "(42)" at offset 4: "@Tom" is shown, the name becomes
        // "Tom", and removing the parentheses leaves 42 as the user id.
        const auto id = inner().atId.findFirst(matched);
        const std::string namePart = matched.substr(0, id ? id->groups[0].byteOffset : matched.size());
        auto mention = std::make_shared<KNNElementAt>();
        if (params_.skipType & 1) {
            mention->setType(KNNElementBase::kTypeAt);
            if (id) {
                const std::string& idText = id->text();
                mention->setUserId(base::text::longLongValue(idText.substr(1, idText.size() - 2)));
            }
            mention->setName(namePart.size() > 1 ? namePart.substr(1) : std::string());
        } else {
            mention->setType(KNNElementBase::kTypeAtInactive);
        }
        return add(mention, namePart, elementParams());
    }

    bool addAnchor(const std::string& matched) {
        std::string link;
        if (const auto href = firstMatch(inner().href, matched); href && href->size() > 7) {
            link = href->substr(6, href->size() - 7);
        }
        std::string shown = firstMatch(inner().anchorText, matched).value_or("");
        // An anchor without text shows its link instead.
        return addLink(shown.empty() ? link : shown, link);
    }

    bool addLink(const std::string& shown, std::string link) {
        auto element = std::make_shared<KNNElementText>();
        element->setType((params_.skipType & 2) ? KNNElementBase::kTypeLink : KNNElementBase::kTypeText);
        // The link is stored even when the skip mask leaves the element as plain text.
        element->setLinkUrl(std::move(link));
        return add(element, shown, elementParams());
    }

    bool placeEmotion(const KNEmotion& emotion) {
        // An emoticon may touch the right edge: at width 100 one at x = 84 fits, one at x = 85
        // does not.
        if (x_ + KNNCustomTextParser::kEmotionSize > params_.width) {
            if (lastLine_) {
                KNNLayoutParams ellipsis = elementParams();
                // The limit has been reached here, so clipping is turned off to keep it from
                // acting on the dots themselves.
                ellipsis.clipType = 0;
                auto element = std::make_shared<KNNElementText>();
                element->setText(kEllipsis, ellipsis);
                elements_.push_back(element);
                stopped_ = true;
                return false;
            }
            // Wrapped lines begin at 0; originX applies to the first line only.
            x_ = 0;
            y_ += params_.lineSpace + lineHeight_;
            ++line_;
            // The line just opened may be the last one allowed, and the next emoticon that does
            // not fit must then become dots.
            reevaluateLastLine();
        }
        auto element = std::make_shared<KNNElementEmotion>(
            gfx::Rect{x_, y_, KNNCustomTextParser::kEmotionSize, KNNCustomTextParser::kEmotionSize});
        element->setEmotion(emotion);
        elements_.push_back(element);
        x_ += KNNCustomTextParser::kEmotionSize;
        return true;
    }

    const KNNLayoutParams& params_;
    const double lineHeight_;
    // With y_, the point where the next element starts: the top right of the last line laid out so
    // far.
    double x_;
    double y_;
    int line_;
    bool lastLine_ = false;
    bool stopped_ = false;
    std::string pending_;
    // Byte offset into the text; everything before it has been passed on to pending_ or to a
    // markup element.
    size_t consumed_ = 0;
    KNNElementArray elements_;
};

} // namespace

std::optional<base::Regex> KNNCustomTextParser::regularExpressionForType(int type) {
    std::string expression;
    // Joins the patterns as alternatives. The match that begins first wins, so an anchor is taken
    // whole and the link inside it is not matched a second time.
    auto append = [&](std::string_view pattern) {
        if (!expression.empty()) {
            expression += '|';
        }
        expression += pattern;
    };
    if (type & 1) {
        append(kAtPattern);
    }
    if (type & 4) {
        append(kEmotionPattern);
    }
    if (type & 2) {
        append(kAnchorPattern);
        append(kLinkPattern);
    }
    if (type & 5) {
        append(kTopicPattern);
    }
    if (type & 6) {
        append(kGroupPattern);
    }
    if (expression.empty()) {
        return std::nullopt;
    }
    base::Regex regex(expression);
    // An expression that does not compile gives nothing, just like an empty mask, and parseText
    // fails in the same way for both.
    if (!regex.isValid()) {
        return std::nullopt;
    }
    return regex;
}

base::Result<KNNElementArray> KNNCustomTextParser::parseText(std::string_view text, const KNNLayoutParams& params) {
    if (text.empty()) {
        return base::fail(base::kFormatDomain, 0, "rich text: no text");
    }
    if (!(params.width > 0)) {
        return base::fail(base::kFormatDomain, 0, "rich text: a width that is not positive");
    }
    const auto font = params.resolveFont();
    if (!font) {
        return base::fail(base::kFormatDomain, 0, "rich text: no font of that name or key");
    }
    // Only the three low bits of the mask count: one expression for each of the eight masks.
    static base::NoDestructor<const std::array<std::optional<base::Regex>, 8>> expressions([] {
        std::array<std::optional<base::Regex>, 8> all;
        for (int mask = 0; mask < 8; ++mask) {
            all[static_cast<size_t>(mask)] = regularExpressionForType(mask);
        }
        return all;
    }());
    // Higher bits are dropped: 255 becomes 7, all kinds, while 8 becomes 0 and selects nothing.
    const auto& regex = (*expressions)[static_cast<size_t>(params.type & 7)];
    if (!regex) {
        return base::fail(base::kFormatDomain, 0, "rich text: a type that selects no markup");
    }
    // Match offsets refer to the repaired text when the input is not well-formed.
    return base::text::withValidUtf8(text, [&](std::string_view valid) -> base::Result<KNNElementArray> {
        return Parse(params, *font).run(valid, *regex);
    });
}

// The table lookup only filters by set, refusing types above kTypeJj; the emoticon itself comes
// from the manager's own lookup, which may still give nothing. Parse asks the manager directly, so
// this filter does not apply to parsed texts.
std::optional<KNEmotion> KNNCustomTextParser::getEmotionWithEscapeCode(std::string_view code) {
    const auto found = KNEmotionCacheManager::sharedInstance()->emotionMap().find(code);
    if (!found || found->emotionType() > KNEmotion::kTypeJj) {
        return std::nullopt;
    }
    return KNEmotionCacheManager::getEmotionWithEscapeCode(code);
}

std::optional<std::string> KNNCustomTextParser::getEmotionPathWithEscapeCode(std::string_view code) {
    return KNEmotionCacheManager::getEmotionPathWithEscapeCode(code);
}
