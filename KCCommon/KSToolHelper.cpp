/*
 * Gathers the client's general helpers behind one shared const instance: signing request
 * parameters, reading replies, fitting and encoding pictures, measuring and checking texts, and
 * small changes to views. Both signatures sort their parts, append a secret and hash the result;
 * the one made from a dictionary may also change that dictionary. Reply parsing and the text
 * functions lean on the small parsers at the top. Missing input generally gives an empty result or
 * does nothing. Patterns are built on first use and kept for the life of the process.
 */
#include "KCCommon/KSToolHelper.h"

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/Categories/NSDataExtension.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLMacRoman.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/Regex.h"
#include "platform/base/Text.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/gfx/StyledText.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/net/Reachability.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <utility>

namespace text = base::text;

namespace {

bool startsWith(std::string_view text, char c) {
    return !text.empty() && text.front() == c;
}

// The parse of a reply text as the chat uploader reads it: an array's first element (null for an empty
// array), else a dictionary; null when it is neither.
base::Value firstElementOrDictionary(std::string_view json) {
    if (json.empty()) {
        return {};
    }
    auto parsed = base::Json::read(json);
    if (!parsed) {
        return {};
    }
    // The very first byte decides: an array text with a blank before its bracket takes the
    // dictionary path and gives null.
    if (startsWith(json, '[')) {
        return parsed->isArray() && parsed->size() > 0 ? base::Value((*parsed)[size_t{0}]) : base::Value();
    }
    return parsed->isDictionary() ? std::move(*parsed) : base::Value();
}

// An array text as the whole array, any other text as a dictionary; null when the text gives neither.
base::Value arrayOrDictionary(std::string_view json) {
    if (json.empty()) {
        return {};
    }
    auto parsed = base::Json::read(json);
    if (!parsed) {
        return {};
    }
    const bool wanted = startsWith(json, '[') ? parsed->isArray() : parsed->isDictionary();
    return wanted ? std::move(*parsed) : base::Value();
}

bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Expects a character that isHexDigit accepted, since whatever is outside the first two ranges is
// taken for an upper-case letter; 'b' and 'B' both give 11.
int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    return (c >= u'a' && c <= u'f') ? c - u'a' + 10 : c - u'A' + 10;
}

// A hexadecimal scan as the platform's scanner does it: leading blanks skipped, an optional "0x", then the
// leading hexadecimal digits; nothing without a digit.
std::optional<uint32_t> scanHex(std::u16string_view digits) {
    size_t i = 0;
    while (i < digits.size() && text::isWhitespaceOrNewline(digits[i])) {
        ++i;
    }
    // The prefix is skipped only when a digit follows it: "0x1F" is read from the 1, while "0xg"
    // keeps its leading 0 and gives 0.
    if (digits.size() - i >= 3 && digits[i] == u'0' && (digits[i + 1] == u'x' || digits[i + 1] == u'X') &&
        isHexDigit(digits[i + 2])) {
        i += 2;
    }
    if (i >= digits.size() || !isHexDigit(digits[i])) {
        return std::nullopt;
    }
    // Reading ends at the first character that is no digit, so "12g4" gives 0x12. The caller
    // passes at most four characters, which cannot overflow 32 bits.
    uint32_t value = 0;
    for (; i < digits.size() && isHexDigit(digits[i]); ++i) {
        value = value * 16 + static_cast<uint32_t>(hexValue(digits[i]));
    }
    return value;
}

// One match anywhere in the text is enough, so a pattern that has to cover the whole text must
// carry its own ^ and $.
bool matchesAny(std::string_view text, std::initializer_list<const base::Regex*> patterns) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [text](const base::Regex* pattern) { return pattern->findFirst(text).has_value(); });
}

} // namespace

// Built on first use and never destroyed, so code that runs while the process exits can still call
// it.
const KSToolHelper& KSToolHelper::sharedInstance() {
    static base::NoDestructor<const KSToolHelper> instance;
    return *instance;
}

// --- Signatures and replies ----------------------------------------------------------------------------------

std::optional<std::string> KSToolHelper::calculateSigWithInfo(base::Dictionary* info,
                                                              std::optional<std::string_view> sigKey) const {
    // Signs "key=value" parts in sorted order, followed by a secret. The dictionary may be changed
    // on the way, so send it as it is after this call, not a copy taken before. Without a
    // dictionary only the secret is hashed.
    std::vector<std::string> parts;
    std::vector<std::pair<std::string, std::string>> rewritten;
    if (info) {
        parts.reserve(info->size());
        for (const auto& [key, value] : *info) {
            const auto textValue = value.asString();
            if (!textValue) {
                // A value that is not text is signed by its description and is not cut.
                parts.push_back(key + "=" + NSObjectKNAdditions::description(value));
                continue;
            }
            // No signature is made for a text that cannot be counted in UTF-16 units. The
            // dictionary is still untouched here, because the changes wait until all parts are
            // collected.
            if (!text::isValidUtf8(*textValue)) {
                return std::nullopt;
            }
            // The cut counts UTF-16 units, not bytes: a common Chinese character is one unit but
            // three UTF-8 bytes, and a character outside the basic plane is two units.
            const std::u16string units = text::toUtf16(*textValue);
            if (units.size() <= kSignatureCutLength) {
                parts.push_back(key + "=" + std::string(*textValue));
                continue;
            }
            // This range is the first half of a surrogate pair, whose second half would fall just
            // behind the cut.
            if (units[kSignatureCutLength - 1] >= 0xD800 && units[kSignatureCutLength - 1] <= 0xDBFF) {
                // The cut would end inside a character: a blank in front moves the cut before it.
                std::string prefixed = " " + std::string(*textValue);
                // The blank and one unit less of the text make up the full cut length again, so
                // cutting the value that is sent at the same length gives the signed text.
                parts.push_back(key + "=" + text::fromUtf16(u" " + units.substr(0, kSignatureCutLength - 1)));
                rewritten.emplace_back(key, std::move(prefixed));
            } else {
                parts.push_back(key + "=" + text::fromUtf16(std::u16string_view(units).substr(0, kSignatureCutLength)));
            }
        }
    }
    // Sorting frees the signature from the dictionary's own order. The whole part is compared, not
    // the key alone: "a1=1" comes before "a=2", because '1' sorts below '='.
    std::sort(parts.begin(), parts.end(),
              [](const std::string& a, const std::string& b) { return text::compareLiteral(a, b) < 0; });
    std::string signing;
    for (const std::string& part : parts) {
        signing += part;
    }
    // A given key is used even if it is empty. Otherwise the member's secret signs, and the
    // application's secret steps in when the member has none or an empty one.
    if (sigKey) {
        signing += *sigKey;
    } else {
        const auto userSecret = KCMainUser::sharedInstance()->userSecretKey();
        signing += userSecret && !userSecret->empty() ? *userSecret : KCConfig::globalConfig()->appSecretKey();
    }
    // Every value that was signed with its blank is sent with it.
    for (auto& [key, value] : rewritten) {
        // The dictionary cannot be null here, since entries are collected only while walking it.
        // Setting them inside that walk would change the dictionary under its own iteration.
        info->set(key, base::Value(std::move(value)));
    }
    return NSStringEx::md5(signing);
}

// Joins the sorted parts with nothing between them and leaves the caller's vector in its order.
// Unlike calculateSigWithInfo it does not fall back to the application's secret: without a
// member's secret the parts alone are hashed.
std::optional<std::string> KSToolHelper::getKV3GSig(const std::vector<std::string>& parts) const {
    std::vector<std::string> sorted = parts;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return text::compareLiteral(a, b) < 0; });
    std::string signing = text::join(sorted, "");
    signing += KCMainUser::sharedInstance()->userSecretKey().value_or(std::string());
    return NSStringEx::md5(signing);
}

base::Value KSToolHelper::dictionaryWithContentsOfData(const std::optional<base::Bytes>& data, bool bGzip) const {
    if (!data) {
        return {};
    }
    base::Bytes bytes = *data;
    if (bGzip) {
        auto inflated = NSDataExtension::gzipInflate(*data);
        // When inflating fails or gives nothing, the bytes are read as they came, so a reply that
        // was not compressed still parses with bGzip set.
        if (inflated && !inflated->empty()) {
            bytes = std::move(*inflated);
        }
    }
    const std::string_view json(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text::isValidUtf8(json)) {
        return {};
    }
    // These marks are looked for in the text before parsing. An error reply that comes as an array
    // gives its first element here, where the usual path below would give the whole array.
    if (text::hasPrefix(json, "{\"error_code\"") || text::contains(json, "request_args")) {
        return firstElementOrDictionary(json); // no second try for an error reply
    }
    base::Value result = arrayOrDictionary(json);
    if (!result.isNull()) {
        return result;
    }
    // A reply in another encoding: read as Mac Roman, then its texts mended.
    result = arrayOrDictionary(KLMacRoman::decode(std::span<const uint8_t>(*data)));
    if (result.isDictionary()) {
        return base::Value(convertAsacIItoUTF8(result.asDictionary()));
    }
    return result;
}

base::Value KSToolHelper::stringToDict(std::string_view text) const {
    return firstElementOrDictionary(text);
}

base::Dictionary KSToolHelper::convertAsacIItoUTF8(const base::Dictionary& dictionary) const {
    return KLUtility::convertAsacIItoUTF8(dictionary);
}

base::Array KSToolHelper::convertAsacIItoUTF8Array(base::ArrayView array) const {
    return KLUtility::convertAsacIItoUTF8Array(array);
}

// --- Images --------------------------------------------------------------------------------------------------

gfx::Rect KSToolHelper::getReasonableSize(const gfx::ImagePtr& image, int maxSize) const {
    if (!image) {
        return {};
    }
    const double width = image->pixelWidth();
    const double height = image->pixelHeight();
    const double limit = maxSize;
    if (width <= limit && height <= limit) {
        return {0, 0, width, height};
    }
    // The longer side becomes the limit and the other follows the proportions: with a limit of
    // 400, 800 x 600 becomes 400 x 300 and 300 x 600 becomes 200 x 400. Smaller pictures have
    // already returned at their own size, so nothing is enlarged.
    const double ratio = width / height;
    return ratio > 1 ? gfx::Rect(0, 0, limit, limit / ratio) : gfx::Rect(0, 0, limit * ratio, limit);
}

gfx::ImagePtr KSToolHelper::scaleAndRotateImage(const gfx::ImagePtr& image, int maxSize) const {
    if (!image) {
        return nullptr;
    }
    // The longer side is the same before and after turning, so fitting the stored pixels fits the upright
    // picture.
    gfx::ImagePtr upright = gfx::ImageOps::upright(image, std::max(maxSize, 1));
    if (!upright) {
        return nullptr;
    }
    // At scale 1 the size in points equals the size in pixels, so later code need not tell the two
    // apart.
    return upright->scale() == 1.0 ? upright : upright->withScale(1.0);
}

std::optional<base::Bytes> KSToolHelper::getJPEGDataFromImage(const gfx::ImagePtr& image, uint32_t maxLength,
                                                              int maxSize) const {
    return getJPEGDataFromImage(image, maxLength, maxSize, [](const gfx::Image& picture, double quality) {
        return gfx::ImageEncoder::jpeg(picture, quality);
    });
}

// Encodes at falling quality until the data fits maxLength, ten times at most. If even the lowest
// quality is too large, that last result is returned all the same, so a caller with a hard limit
// must check the size. A failed encoding ends the loop and gives nothing.
std::optional<base::Bytes> KSToolHelper::getJPEGDataFromImage(const gfx::ImagePtr& image, uint32_t maxLength,
                                                              int maxSize, const JpegEncoder& encoder) const {
    const gfx::ImagePtr fitted = scaleAndRotateImage(image, maxSize);
    if (!fitted) {
        return std::nullopt;
    }
    // The quality steps in single precision, as the client always has: 1.0, 0.9 ... about 0.1.
    float quality = 1.0f;
    std::optional<base::Bytes> data = encoder(*fitted, quality);
    while (data && data->size() > maxLength) {
        quality -= 0.1f;
        // Compared with 0.01 and not with 0, because repeated subtraction of 0.1 in single
        // precision may leave a tiny remainder in place of an exact 0.
        if (!(quality > 0.01f)) {
            break;
        }
        data = encoder(*fitted, quality);
    }
    return data;
}

uint32_t KSToolHelper::getPhotoSizeByNet() const {
    // Status 2 is taken as Wi-Fi and 1 as a mobile network; other values get the size for no
    // network.
    switch (net::Reachability::sharedInstance().reachabilityStatus()) {
    case 2:
        return kPhotoSizeWiFi;
    case 1:
        return kPhotoSizeMobile;
    default:
        return kPhotoSizeNoNetwork;
    }
}

// --- Text ----------------------------------------------------------------------------------------------------

gfx::Size KSToolHelper::calculateSize(std::string_view content, int maxWidth, int fontSize) const {
    // The plain text is measured first to get a starting width, then the styled layout is widened
    // from there. Content that is missing or only blanks takes no room.
    if (stringIsEmpty(std::optional<std::string_view>(content))) {
        return {};
    }
    // An emoticon picture of the chat markup takes the room of two letters.
    static base::NoDestructor<base::Regex> kEmotion(
        R"re(<img\s+width="19"\s+height="19"\s+class="emotionImage"\s+src="(documents:|bundle:)\/\/.+?"\/>)re",
        base::Regex::CaseInsensitive);
    // If the replacement fails, the original content is used; it then equals itself below and the
    // second pass for pictures is skipped.
    const std::string replaced = kEmotion.get()->replaceAll(content, "SY").value_or(std::string(content));

    // Three tries: the markup as given, the markup after preParseER, and at last the markup as
    // plain text, so content that does not parse still gets a layout.
    const auto styledOf = [](std::string_view markup) {
        auto styled = gfx::StyledText::fromXHTML(markup, true, true);
        if (!styled) {
            styled = gfx::StyledText::fromXHTML(NSStringEx::preParseER(markup), true, true);
        }
        return styled ? std::move(*styled) : gfx::StyledText::fromText(markup, true, true);
    };
    gfx::StyledText styled = styledOf(replaced);
    const gfx::Font font = gfx::Font::systemFont(fontSize);
    const std::string outer = styled.plainText();
    const gfx::Size measured =
        outer.empty() ? gfx::Size()
                      : gfx::TextMeasure::size(outer, font, {double(maxWidth), 2000.0}, gfx::LineBreakMode::WordWrap);
    styled.setFont(font);
    double width = measured.width;
    // The font size is the least width: at size 16 a text measured 9 wide is laid out at 16.
    if (fontSize > width) {
        width = fontSize;
    }
    styled.setWidth(width);
    // Links and pictures lay out wider than the plain text: widen until the heights agree.
    while (styled.height() > measured.height + 4) {
        // Tested before the step, so that widening does not pass maxWidth: with 200, a width of
        // 196 still grows to 200, while 197 stays. The loop may therefore end with the heights
        // still apart.
        if (width > maxWidth - 4) {
            break;
        }
        width += 4;
        styled.setWidth(width);
    }
    // Nothing was replaced, so there are no pictures to check. The returned width has a fifth of
    // the font size added, 3.2 at size 16, which the layout itself did not use.
    if (replaced == content) {
        return {width + 0.2 * fontSize, styled.height()};
    }
    // Two letters can be narrower than a picture in this font: widen on until the pictures, as drawn, take no
    // more lines than they need, so that none is cut off below the bubble's edge.
    gfx::StyledText shown = styledOf(content);
    shown.setFont(font);
    shown.setWidth(maxWidth);
    // At the full width the text wraps least, so this height is the goal for the narrower layout.
    const double fewestLines = shown.height();
    shown.setWidth(width);
    while (shown.height() > fewestLines && width <= maxWidth - 4) {
        width += 4;
        shown.setWidth(width);
    }
    // The taller of the two layouts decides, so neither the letters' version nor the pictures'
    // version exceeds the returned height.
    return {width + 0.2 * fontSize, std::max(styled.height(), shown.height())};
}

gfx::Size KSToolHelper::setContentAndCalculateSizeForTextLabel(ui::Label* label,
                                                               const std::optional<std::string>& content, int maxWidth,
                                                               int fontSize) const {
    const gfx::Font font = gfx::Font::systemFont(fontSize);
    // The label may be null, for callers that want only the size. Without content the label's text
    // is still cleared, so a reused label does not show its old text.
    if (label) {
        label->setText(content.value_or(std::string()));
        label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
        label->setMinimumFontSize(fontSize);
        label->setNumberOfLines(0);
        label->setFont(font);
    }
    if (!content) {
        return {};
    }
    return gfx::TextMeasure::size(*content, font, {double(maxWidth), 20000.0}, gfx::LineBreakMode::WordWrap);
}

bool KSToolHelper::stringIsEmpty(const std::optional<std::string_view>& content) const {
    return !content || text::trim(*content).empty();
}

bool KSToolHelper::stringIsEmpty(const base::Value& value) const {
    if (value.isNull()) {
        return true;
    }
    const auto content = value.asString();
    // A value that is neither null nor text counts as filled: the number 0 is not empty.
    return content && stringIsEmpty(std::optional<std::string_view>(*content));
}

std::string KSToolHelper::unescapeUnicodeString(std::string_view content) const {
    // Working in UTF-16 units lets an escaped surrogate pair, replaced one half at a time, end up
    // as one character when the text is turned back.
    std::u16string units = text::toUtf16(content);
    while (true) {
        const size_t escape = units.find(u"\\u");
        // The npos test must come first, as the subtraction means something only for a found
        // escape. One with fewer than four units after it ends the work.
        if (escape == std::u16string::npos || units.size() - escape - 2 < 4) {
            break;
        }
        const auto value = scanHex(std::u16string_view(units).substr(escape + 2, 4));
        // Leaving the loop is needed here: the unread escape stays in place, and the next search
        // would find it again without end. Escapes behind it stay as they are.
        if (!value) {
            break;
        }
        units.replace(escape, 6, 1, static_cast<char16_t>(*value));
    }
    return text::fromUtf16(units);
}

std::vector<std::string> KSToolHelper::splitNameSpace(const std::optional<std::string>& jid) const {
    if (!jid || jid->empty()) {
        return {};
    }
    // "room@host/nick" gives "room", "host" and "nick", and without the slash just the first two.
    // A text without "@" comes back whole as one element, so callers must check the count before
    // they index. Anything after a second slash is dropped.
    const std::vector<std::string> atParts = text::split(*jid, "@");
    if (atParts.size() < 2) {
        return {*jid};
    }
    std::vector<std::string> result{atParts[0]};
    const std::vector<std::string> pieces = text::split(atParts[1], "/");
    result.push_back(pieces.empty() ? atParts[1] : pieces[0]);
    if (pieces.size() >= 2) {
        result.push_back(pieces[1]);
    }
    return result;
}

std::string KSToolHelper::combinationUserName(const std::optional<std::string>& firstName,
                                              const std::optional<std::string>& lastName) const {
    std::string name;
    if (firstName && !firstName->empty()) {
        name = *firstName;
    }
    if (!name.empty()) {
        name += " ";
    }
    if (lastName && !lastName->empty()) {
        name += *lastName;
    }
    // Blanks are removed only for this test: a name of nothing but blanks comes back empty, any
    // other keeps its blanks.
    return text::replaceAll(name, " ", "").empty() ? std::string() : name;
}

std::string KSToolHelper::localizedUserName(const std::optional<std::string>& name) const {
    // The bracketed text is the placeholder for an unknown user and is treated like a missing
    // name.
    if (!name || name->empty() || *name == "[未知用户]") {
        return {};
    }
    return *name;
}

std::string KSToolHelper::formatDate(base::Date date, std::string_view format) const {
    return date.format(format);
}

// The requested language is ignored; the answer is fixed.
std::string KSToolHelper::languageCodeForServer(std::string_view) const {
    return "zh_CN";
}

std::string KSToolHelper::localeCodeBySoftLanguage() const {
    return "zh_CN";
}

bool KSToolHelper::isDefaultUserHeader(const gfx::ImagePtr&) const {
    return false;
}

// --- Validators ----------------------------------------------------------------------------------------------

bool KSToolHelper::validateEmailWithString(std::string_view content) const {
    static base::NoDestructor<base::Regex> kEmail(R"re([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})re");
    return matchesAny(content, {kEmail.get()});
}

bool KSToolHelper::validatePhoneNumberWithString(std::string_view content) const {
    static base::NoDestructor<base::Regex> kMobile(R"re(^0{0,1}(13[4-9]|147|15[0-2]|15[7-9]|18[2378])[0-9]{8}$)re");
    static base::NoDestructor<base::Regex> kUnicom(R"re(^0{0,1}(13[0-2]|15[56]|18[56])[0-9]{8}$)re");
    static base::NoDestructor<base::Regex> kTelecom(R"re(^0{0,1}(133|153|180|189)[0-9]{8}$)re");
    static base::NoDestructor<base::Regex> kAny(R"re(^1(3|4|5|8)[0-9]{9}$)re");
    // kAny already takes every eleven-digit form of the other three, which add only the forms with
    // a 0 in front: "013912345678" passes through kMobile, while "014012345678" matches none.
    return matchesAny(content, {kMobile.get(), kUnicom.get(), kTelecom.get(), kAny.get()});
}

bool KSToolHelper::validatePasswordFormatWithString(std::string_view content) const {
    // At least one ASCII letter or digit and nothing else; an empty text fails, and the length is
    // left to the caller.
    static base::NoDestructor<base::Regex> kPassword(R"re(^[a-zA-Z0-9]+$)re");
    return matchesAny(content, {kPassword.get()});
}

bool KSToolHelper::isEnoughNumber(std::string_view content) const {
    static base::NoDestructor<base::Regex> kNumber(
        R"re((13\d{9})|(14\d{9})|(15\d{9})|(18\d{9})|(8613\d{9})|(8614\d{9})|(8615\d{9})|(8618\d{9}))re");
    // The whole text must match: "13812345678" and "8613812345678" pass, while a leading "+" or a
    // blank between digits fails.
    return kNumber.get()->matchesWhole(content);
}

bool KSToolHelper::numberIsWithHeader(std::string_view content) const {
    // Checks only for 86 and eleven more digits, not which digits they are;
    // checkAndTransThePhoneNumber has isEnoughNumber settle that first.
    static base::NoDestructor<base::Regex> kWithHeader(R"re(86\d{11})re");
    return kWithHeader.get()->matchesWhole(content);
}

std::optional<std::string> KSToolHelper::checkAndTransThePhoneNumber(std::string_view content) const {
    // This check must come before the cut below. "13812345678" and "8613812345678" both end as
    // "(+86)13812345678".
    if (!isEnoughNumber(content)) {
        return std::nullopt;
    }
    // Only ASCII digits get here, so the first two characters are the first two bytes.
    const std::string_view number = numberIsWithHeader(content) ? content.substr(2) : content;
    return "(+86)" + std::string(number);
}

// --- Views and system ----------------------------------------------------------------------------------------

void KSToolHelper::doFitTableViewNoRefresh(ui::View* view) const {
    if (!view) {
        return;
    }
    auto watermark = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("refresh_watermark"));
    // The negative height puts the picture's centre above the view's top edge. Each call adds
    // another picture, so call this once for a view.
    watermark->setCenter({160, -35});
    view->addSubview(watermark);
}

void KSToolHelper::disableScrollsToTopPropertyOnAllSubviewsOf(ui::View* view) const {
    if (!view) {
        return;
    }
    for (const auto& subview : view->subviews()) {
        if (auto* scrollView = dynamic_cast<ui::ScrollView*>(subview.get())) {
            scrollView->setScrollsToTop(false);
        }
        // Goes on below every subview, scroll view or not, so nested scroll views are reached too.
        // The view passed in by the first caller is not changed itself.
        disableScrollsToTopPropertyOnAllSubviewsOf(subview.get());
    }
}

std::shared_ptr<ui::Label> KSToolHelper::navLabelWithTitle(const std::optional<std::string>& title) const {
    // No title gives no label, so callers must be ready for null.
    if (!title || title->empty()) {
        return nullptr;
    }
    auto resources = KCResManager::sharedInstance();
    auto label = ui::Label::create();
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(resources->colorForKey("navBarTitle").value_or(gfx::Color::blackColor()));
    label->setShadowOffset(resources->shadowOffSetForKey("navBarTitle"));
    label->setFont(gfx::Font::boldSystemFont(20));
    label->setText(*title);
    // Comes after the font and the text, since both decide the fitted size.
    label->sizeToFit();
    return label;
}

void KSToolHelper::markTextFieldFocused(ui::View* view) const {
    if (!view) {
        return;
    }
    const auto& layer = view->layer();
    layer->setCornerRadius(3);
    // Clips the view's content to the rounded corners set above.
    layer->setMasksToBounds(true);
    layer->setBorderColor(gfx::Color::redColor());
    layer->setBorderWidth(1);
}

uint64_t KSToolHelper::get_free_memory() const {
    // The host's page counts: free, and in use (active, inactive and the pages that cannot be paged out).
    std::ifstream meminfo("/proc/meminfo");
    uint64_t freeKiB = 0;
    uint64_t usedKiB = 0;
    bool found = false;
    std::string name;
    uint64_t amount = 0;
    std::string unit;
    // Reads lines such as "MemFree: 2048 kB" as a name, a number and a rest. The rest has to be
    // taken with getline, or the unit would be read as the next name. Names are compared whole, so
    // "Active(anon):" is not counted on top of "Active:".
    while (meminfo >> name >> amount) {
        std::getline(meminfo, unit);
        if (name == "MemFree:") {
            freeKiB = amount;
            found = true;
        } else if (name == "Active:" || name == "Inactive:" || name == "Unevictable:") {
            usedKiB += amount;
        }
    }
    // Also the way out when the file could not be opened, so a result of 0 can mean that the
    // amount is unknown.
    if (!found) {
        base::log(base::LogLevel::Warning, "Failed to fetch vm statistics");
        return 0;
    }
    const uint64_t freeBytes = freeKiB * 1024;
    const uint64_t usedBytes = usedKiB * 1024;
    // The logged total is the sum of these counts, not the machine's whole memory, as other kinds
    // of pages are not added.
    base::log(base::LogLevel::Info, "used: " + std::to_string(usedBytes) + " free: " + std::to_string(freeBytes) +
                                        " total: " + std::to_string(usedBytes + freeBytes));
    return freeBytes;
}
