/*
 * Cuts a text into tokens with one combined pattern and rebuilds it as display text plus markup
 * records. A parse takes the patterns of the current host, walks the tokens in text order and
 * classifies each by searching it again with the single patterns. Output gathers the display text
 * and counts its UTF-16 units, from which the records get their ranges. The host override is
 * shared between threads behind a mutex, and a change to it reaches the next parse through
 * patterns().
 */
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupParser.h"

#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupAT.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupEmotion.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupHtmlLink.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupLink.h"

#include "core/KCConfig.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/Regex.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/Text.h"

#include <memory>
#include <mutex>
#include <optional>

namespace {

constexpr std::string_view kDefaultShortLinkHost = "t.kelvor.cn";

// The host goes into the patterns unescaped, so each of its dots matches any character.
struct Patterns {
    // The combined pattern joins the four kinds in the order they are tried and ends with a lazy
    // single character or line feed, so ordinary text comes out as one-character tokens.
    explicit Patterns(const std::string& host)
        : host(host), mention(R"(@([^@])+?\(\d+\))"), emotion(R"((\[[^\[\]]+?\])|(\([^\(\)]+?\)))"),
          shortLink("(http|https|ftp)://" + host + "/[^ ]*"),
          anchor(R"(<a [^>]*href=['"](http|https|ftp)://)" + host + R"(/([^'^"])*['"][^>]*>[^<]+</a>)"),
          combined(std::string(R"(@([^@])+?\(\d+\))") + "|" + R"((\[[^\[\]]+?\])|(\([^\(\)]+?\)))" + "|" +
                   "(http|https|ftp)://" + host + "/[^ ]*" + "|" + R"(<a [^>]*href=['"](http|https|ftp)://)" + host +
                   R"(/([^'^"])*['"][^>]*>[^<]+</a>)" + "|" + R"((.|\n)+?)"),
          userId(R"(\(\d+\))"), href(R"((?<=href=['"])(http|https|ftp)://)" + host + R"(/([^'^"])*(?=['"]))") {}

    // The host these patterns were built for; patterns() compares it with the current one to
    // decide whether to compile again.
    std::string host;
    base::Regex mention;
    base::Regex emotion;
    base::Regex shortLink;
    base::Regex anchor;
    base::Regex combined;
    base::Regex userId;
    base::Regex href;
};

std::mutex& hostMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a bare reference, so the caller must hold hostMutex() for as long as it uses it. The
// reset callback locks that mutex itself and must not run on a thread that already holds it.
std::optional<std::string>& hostOverride() {
    static base::NoDestructor<std::optional<std::string>> host;
    static const base::ResetRegistry::Registration reset("KNNMarkupParser host", [] {
        std::lock_guard lock(hostMutex());
        host->reset();
    });
    return *host;
}

// The patterns of the current host, compiled once per host and replaced whole when it changes: a parse under
// way keeps its own.
std::shared_ptr<const Patterns> patterns() {
    using Compiled = base::SharedInstance<const Patterns>;
    // Two threads that both find outdated patterns may each compile a set; each then goes on with
    // the one it made.
    const std::string host = KNNMarkupParser::shortLinkHost();
    auto current = Compiled::peek();
    if (!current || current->host != host) {
        current = std::make_shared<const Patterns>(host);
        Compiled::replace(current);
    }
    return current;
}

// The output text with its length in UTF-16 units, as the ranges count.
struct Output {
    std::string text;
    size_t units = 0;

    void append(std::string_view part) {
        text += part;
        units += base::text::utf16Length(part);
    }
    // Starts at the current end of the text, so it must be called before the same part is
    // appended: with 3 units out, "@Bob" gives {3, 4}, and the append then moves units to 7.
    base::text::Range rangeOf(std::string_view part) const { return {units, base::text::utf16Length(part)}; }
};

} // namespace

std::string KNNMarkupParser::shortLinkHost() {
    {
        // The lock covers only the override and is released before KCConfig is asked.
        std::lock_guard lock(hostMutex());
        if (hostOverride()) {
            return *hostOverride();
        }
    }
    const std::string configured = KCConfig::host("shortLink");
    return configured.empty() ? std::string(kDefaultShortLinkHost) : configured;
}

void KNNMarkupParser::setShortLinkHost(std::string host) {
    std::lock_guard lock(hostMutex());
    hostOverride() = host.empty() ? std::nullopt : std::optional<std::string>(std::move(host));
}

KNNMarkupValue KNNMarkupParser::markupValueByProcessingMarkupInString(std::string_view text) {
    KNNMarkupValue value;
    value.originalStr = std::string(text);
    if (text.empty()) {
        return value;
    }
    const auto p = patterns();
    Output out;
    for (const auto& match : p->combined.findAll(text)) {
        const std::string& token = match.text();
        // Mentions are tested first because "@Bob(12345)" also contains "(12345)", which the
        // emoticon pattern would find.
        if (p->mention.findFirst(token)) {
            const auto id = p->userId.findFirst(token); // the mention found guarantees one
            if (!id) {
                out.append(token);
                continue;
            }
            // In "@Bob(12345)" the id match starts at byte 4, so the name is "@Bob"; dropping the
            // first and last character of the match leaves "12345".
            const std::string name = token.substr(0, id->groups[0].byteOffset);
            const std::string digits = id->text().substr(1, id->text().size() - 2);
            auto record = std::make_shared<KNNMarkupAT>();
            record->setUserId(digits);
            record->setRange(out.rangeOf(name));
            record->setOriginalStr(token);
            record->setCurrentStr(digits);
            value.markupElements.push_back(std::move(record));
            out.append(name);
        } else if (p->emotion.findFirst(token)) {
            // A known code leaves no text, only a record with an empty range: if "[x]" is known,
            // "a[x]b" shows as "ab" with the record at {1, 0}. Ordinary bracketed words such as
            // "(hello)" match the pattern too and pass unchanged when the cache has no such code.
            if (KNEmotionCacheManager::getEmotionWithEscapeCode(token)) {
                auto record = std::make_shared<KNNMarkupEmotion>();
                record->setOriginalStr(token);
                record->setRange({out.units, 0});
                value.markupElements.push_back(std::move(record));
            } else {
                out.append(token);
            }
        } else if (p->anchor.findFirst(token)) {
            // Anchors are tested before short links because the href inside an anchor matches the
            // short-link pattern as well. The href pattern looks around the quotes without taking
            // them, so its match is the bare URL.
            const auto link = p->href.findFirst(token);
            // The text between the opening tag and "</a>", line feeds included: the anchor text pattern stops at
            // a line end, and an anchor must never take its words out of the text.
            const size_t open = token.find('>');
            const size_t close = token.rfind("</a>");
            const std::string shown = open != std::string::npos && close != std::string::npos && close > open
                                          ? token.substr(open + 1, close - open - 1)
                                          : std::string();
            // Without an href the words still go out as plain text, but no record is made.
            if (!link || link->text().empty()) {
                out.append(shown);
                continue;
            }
            auto record = std::make_shared<KNNMarkupHtmlLink>();
            record->setOriginalStr(token);
            record->setCurrentStr(shown);
            record->setLinkUrl(link->text());
            record->setRange(out.rangeOf(shown));
            value.markupElements.push_back(std::move(record));
            out.append(shown);
        } else if (p->shortLink.findFirst(token)) {
            auto record = std::make_shared<KNNMarkupLink>();
            record->setRange(out.rangeOf(token));
            record->setOriginalStr(token);
            record->setCurrentStr(token);
            value.markupElements.push_back(std::move(record));
            out.append(token);
        } else {
            // Plain text arrives here one character at a time, through the last alternative of the
            // combined pattern.
            out.append(token);
        }
    }
    value.markupStr = std::move(out.text);
    return value;
}
