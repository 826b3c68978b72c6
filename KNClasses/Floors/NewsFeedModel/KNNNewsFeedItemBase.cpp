/*
 * Turns the server's feed dictionaries into the parts that feed kinds share, and maps feed types
 * to the codes used for comments and shares. The typed getters read one key and fall back to zero,
 * false or empty text; the builders rest on them. Text is laid out while it is being loaded, which
 * is why many builders take a width, and a cell of another width needs a relayout. The mappings go
 * by the item's type and, for a few types, also ask for its photo count, collection kind or owner.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/NSDateExt.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KNClasses/Floors/RichText/KNNElementText.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Text.h"
#include "platform/gfx/Screen.h"

#include <cfloat>

namespace {

using D = NSDictionaryKNAdditions;

// An empty dictionary counts as absent, so "voice": {} makes no voice.
bool isDictionaryWithEntries(const base::Value& value) {
    return value.isDictionary() && value.size() > 0;
}

// The name of a comment's author, bold, followed by ": ", laid out where the comment starts.
std::shared_ptr<KNNElementText> commentNameElement(const std::string& name, double width, double paddingEnd) {
    auto element = std::make_shared<KNNElementText>();
    element->setStyle(1);
    KNNLayoutParams params;
    params.width = width;
    params.fontKey = std::string(KNNNewsFeedItemBase::kCommentFontKey);
    params.boldFont = true;
    params.lineSpace = 2.0;
    params.clipType = 0;
    params.clipValue = KNNLayoutParams::kNoClip;
    params.currentLine = 1;
    // The same room at the line's end as the comment's text gets; 0 when there is no voice.
    params.lastLinePaddingEnd = paddingEnd;
    element->setText(name + ": ", params);
    return element;
}

std::string relativeFeedTime(int64_t milliseconds) {
    // The date takes seconds, and the whole-number division drops the rest: 1999 ms becomes 1 s.
    // The result is empty when the formatter gives nothing.
    return NSDateExt::stringForTimeRelativeForFeed(base::Date(static_cast<double>(milliseconds / 1000))).value_or("");
}

// Fills what the photo builders below have in common. The source id and the owner id are left to
// each caller, because they come from different dictionaries.
void fillAttachment(KNNNewsSharePhotoAttacheMent& photo, const base::Value& entry) {
    using B = KNNNewsFeedItemBase;
    photo.setType(B::stringForKey("type", entry));
    photo.setDigest(B::stringForKey("digest", entry));
    photo.setUrl(B::textForKey("url", entry));
    std::string compressed = B::textForKey("compress_url", entry);
    // The compressed picture is preferred; "main_url" is read only when there is none.
    photo.setMainUrl(compressed.empty() ? B::textForKey("main_url", entry) : std::move(compressed));
    photo.setLargeUrl(B::textForKey("large_url", entry));
    photo.setIsGif(B::boolForKey("is_gif", entry));
    photo.setMediaID(B::longLongForKey("media_id", entry));
    photo.setBig_width(B::intForKey("big_width", entry));
    photo.setBig_height(B::intForKey("big_height", entry));
}

} // namespace

KNNNewsFeedItemBase::KNNNewsFeedItemBase(int32_t type) : type_(type) {}

base::Value KNNNewsFeedItemBase::likeInfoDic() const {
    base::Value info;
    info.set("gid", gid_);
    info.set("is_like", isLike_);
    // The whole count: a cut to 32 bits would show a wrong figure past 2^31 likes.
    info.set("like_count", likeCount_);
    return info;
}

// Several types share one code, for example 103 and 8025 both give 6; 0 means the type has none.
int32_t KNNNewsFeedItemBase::ugcTypeWithNewsFeedType() const {
    switch (type_) {
    case 103:
    case 8025:
    case 8027:
    case 8029:
        return 6;
    case 503:
    case 504:
        return 5;
    case 580:
        return 7;
    case 701:
    case 8024:
    case 8026:
    case 8028:
        return 8;
    default:
        return 0;
    }
}

// --- Typed getters

bool KNNNewsFeedItemBase::boolForKey(std::string_view key, const base::Value& data) {
    const base::Value& value = data[key];
    // Text is parsed by boolValue; any other value counts only if asBool accepts it, and is false
    // otherwise.
    if (value.isString()) {
        return base::text::boolValue(*value.asString());
    }
    return value.asBool().value_or(false);
}

int32_t KNNNewsFeedItemBase::intForKey(std::string_view key, const base::Value& data) {
    return D::intForKey(data, key, 0);
}

int32_t KNNNewsFeedItemBase::longForKey(std::string_view key, const base::Value& data) {
    const base::Value& value = data[key];
    // Only numbers and booleans are read, so the text "12" gives 0. The result is 32 bits wide,
    // whatever the name suggests.
    if (!value.isNumber() && !value.isBool()) {
        return 0;
    }
    return D::longForKey(data, key, 0);
}

int32_t KNNNewsFeedItemBase::integerForKey(std::string_view key, const base::Value& data) {
    return D::intForKey(data, key, 0);
}

int64_t KNNNewsFeedItemBase::longLongForKey(std::string_view key, const base::Value& data) {
    return D::longLongForKey(data, key, 0);
}

std::string KNNNewsFeedItemBase::stringForKey(std::string_view key, const base::Value& data) {
    // One look-up: a missing key reads as null.
    const base::Value& value = data[key];
    // Values that are not strings are turned into text, so an id sent as the number 42 reads as
    // "42"; null gives an empty string.
    return value.isNull() ? std::string() : NSObjectKNAdditions::description(value);
}

std::string KNNNewsFeedItemBase::textForKey(std::string_view key, const base::Value& data) {
    // Strings only: a number gives an empty string here, unlike in stringForKey.
    return std::string(data[key].asString().value_or(""));
}

// --- Builders

void KNNNewsFeedItemBase::loadBaseDataWithData(const base::Value& data, KNNNewsFeedItemBase& item) {
    item.setFeedId(longLongForKey("id", data));
    item.setUserId(longLongForKey("user_id", data));
    item.setFeedSourceId(longLongForKey("source_id", data));
    item.setUserName(stringForKey("user_name", data));
    const base::Value& urls = data["user_urls"];
    // Once "user_urls" is a dictionary, only its two URLs count, "head_url" before "tiny_url"; the
    // feed's own "head_url" is not consulted even if both are empty.
    if (urls.isDictionary()) {
        std::string head = stringForKey("head_url", urls);
        item.setHeadUrl(head.empty() ? stringForKey("tiny_url", urls) : std::move(head));
    } else {
        item.setHeadUrl(stringForKey("head_url", data));
    }
    auto time = std::make_shared<KNNTimeData>();
    time->setTime(longLongForKey("time", data));
    item.setTime(std::move(time));
}

void KNNNewsFeedItemBase::loadCommonDataWithData(const base::Value& data, KNNNewsFeedItemBase* item) {
    if (!item || !data.isDictionary()) {
        return;
    }
    // Without a "like" dictionary its keys read as missing, so the item ends up with an empty gid
    // and a count of 0.
    const base::Value& like = data["like"];
    item->setGid(stringForKey("gid", like));
    item->setIs_like(intForKey("is_like", like));
    item->setLike_count(longLongForKey("like_count", like));
    item->setVip_level(intForKey("vip_level", data));
    item->setVip_icon_url(stringForKey("vip_icon_url", data));
}

std::optional<KNNNewsFeedItemBase::Comments>
KNNNewsFeedItemBase::loadCommentsWithData(const base::Value& data, double width,
                                          const std::shared_ptr<KNNNewsFeedItemBase>& item) {
    const base::Value& list = data["comment_list"];
    // A missing or empty list gives nullopt, while a list holding no comment objects gives an
    // empty vector; callers can tell the two apart.
    if (!list.isArray() || list.size() == 0) {
        return std::nullopt;
    }
    const auto font = KCResManager::sharedInstance()->fontForKey(kCommentFontKey);
    // Without the font the height counts as 0, and the layout goes on.
    const double lineHeight = font ? font->lineHeight() : 0;
    const double textWidth = width - 16;
    Comments comments;
    for (const base::Value& entry : list.asArray()) {
        if (!entry.isDictionary()) {
            continue; // a hostile list: only comment objects make comments
        }
        auto comment = std::make_shared<KNNNewsFeedComment>();
        comment->setCommentId(longLongForKey("id", entry));
        comment->setUserId(longLongForKey("user_id", entry));
        comment->setFeedItem(item);
        const base::Value& voice = entry["voice"];
        if (isDictionaryWithEntries(voice)) {
            comment->setVoice(std::make_shared<KNNNewsFeedVoice>(voice));
        }
        // A voice comment keeps room for its play button at the end of the last line.
        const double padding = comment->voice() ? 66 : 0;
        // Half the gap between 22.5 and the line height: a height of 16.5 gives (22.5 - 16.5) *
        // 0.5 = 3. It is applied further down, and only if the last line has room.
        const double lift = comment->voice() ? (22.5 - lineHeight) * 0.5 : 0;

        comment->setName(stringForKey("user_name", entry));
        // Laid out before the text, because the text needs the point where the name ends.
        const auto name = commentNameElement(comment->name(), textWidth, padding);

        auto content = std::make_shared<KNNCustomRichText>();
        content->setFontKey(std::string(kCommentFontKey));
        content->setLineSpace(2.0);
        // The comment goes on from the end of the name, on the same line.
        content->setOriginalPnt(name->lastLineTopRight());
        content->setClipType(1);
        content->setClipValue(3.0);
        content->setSkipType(0);
        content->setLastLinePadding(padding);
        std::string text = stringForKey("content", entry);
        if (comment->voice()) {
            // Cuts the note and everything after it, but only if there really is a voice;
            // otherwise the text stays whole. A text made up of the note alone becomes empty.
            if (const size_t at = text.find(kVoiceCommentNote); at != std::string::npos) {
                text.resize(at);
            }
        }
        if (!text.empty()) {
            content->setRichText(text, textWidth);
        }
        // Put in front even when there is no text, so a comment with only a voice still shows its
        // author. The frame is updated before the end of the last line is read below.
        content->insertRichElement(name, 0);
        content->updateFrame();
        // With a width of 300 the text has 284, and a voice reserves 66, so the lift applies while
        // the last line ends at 218 or less.
        if (textWidth >= padding + content->lastLineTopRight().x) {
            content->setLastLineAdd(lift);
        }
        comment->setContent(std::move(content));

        comment->setHeadUrl(stringForKey("head_url", entry));
        comment->setTime(longLongForKey("time", entry));
        comment->setTimeString(relativeFeedTime(comment->time()));
        comments.push_back(std::move(comment));
    }
    return comments;
}

// Points comments that are already built at another feed without laying them out again. The link
// is weak, so the caller has to keep the feed alive.
void KNNNewsFeedItemBase::setCommentsSourceItem(const std::optional<Comments>& comments,
                                                const std::shared_ptr<KNNNewsFeedItemBase>& item) {
    if (!comments) {
        return;
    }
    for (const auto& comment : *comments) {
        if (comment) {
            comment->setFeedItem(item);
        }
    }
}

std::shared_ptr<KNNNewsFeedPlace> KNNNewsFeedItemBase::loadPlaceWithData(const base::Value& data, double width) {
    const base::Value* dictionary = &data["place"];
    if (!dictionary->isDictionary()) {
        // Tried only when "place" is not a dictionary: an empty "place" still wins and gives a
        // place with id 0 and no name.
        dictionary = &data["lbs_data"];
    }
    if (!dictionary->isDictionary()) {
        return nullptr;
    }
    auto place = std::make_shared<KNNNewsFeedPlace>();
    place->setPlaceId(longLongForKey("id", *dictionary));
    // Both coordinates are read as whole 64-bit numbers.
    place->setLongitude(longLongForKey("longitude", *dictionary));
    place->setLatitude(longLongForKey("latitude", *dictionary));
    const std::string name = stringForKey("pname", *dictionary);
    // A place without a name is still returned, with a null name, so users of it must test name().
    if (!name.empty()) {
        auto text = std::make_shared<KNNCustomRichText>();
        text->setFontKey(std::string(KNNNewsFeedPlace::kFontKey));
        text->setLineSpace(KNNNewsFeedPlace::kLineSpace);
        text->setTitleText(name, width, 2);
        place->setName(std::move(text));
    }
    place->setPid(stringForKey("pid", *dictionary));
    return place;
}

std::shared_ptr<KNNNewsFeedTerminal> KNNNewsFeedItemBase::loadTerminalWithData(const base::Value& data, double width,
                                                                               double x) {
    const std::string title = stringForKey("origin_title", data);
    // Counted in UTF-16 units, not bytes: "来自Web" has 5 and leaves "Web", while "来自" alone has 2
    // and gives no terminal. Cutting two bytes would split the first character, which takes three
    // in UTF-8.
    if (base::text::utf16Length(title) <= 2) {
        return nullptr;
    }
    // The server puts a two-character lead ("来自") in front of the client's name.
    const std::string rest = base::text::substringUtf16(title, 2);
    auto terminal = std::make_shared<KNNNewsFeedTerminal>();
    if (!rest.empty()) {
        auto text = std::make_shared<KNNCustomRichText>();
        // Starts at the x the caller gives, so that the name follows the time on its line.
        text->setOriginalPnt({x, 0});
        text->setFontKey(std::string(KNNNewsFeedTerminal::kFontKey));
        text->setLineSpace(KNNNewsFeedTerminal::kLineSpace);
        text->setTitleText(rest, width, 2);
        terminal->setName(std::move(text));
    }
    terminal->setType(intForKey("origin_type", data));
    terminal->setPageId(longLongForKey("origin_page_id", data));
    terminal->setUrl(textForKey("origin_url", data));
    return terminal;
}

KNNNewsFeedItemBase::Attachments KNNNewsFeedItemBase::loadSharePhotoAttachMents(const base::Value& data) {
    Attachments photos;
    const base::Value& list = data["attachement_list"];
    if (!list.isArray()) {
        return photos;
    }
    // Source and owner ids come from the "share" dictionary and are the same for all photos of the
    // feed.
    const base::Value& share = data["share"];
    for (const base::Value& entry : list.asArray()) {
        // Skipped entries leave no gap, so the result can be shorter than the server's list.
        if (!entry.isDictionary()) {
            continue;
        }
        auto photo = std::make_shared<KNNNewsSharePhotoAttacheMent>();
        fillAttachment(*photo, entry);
        photo->setSourceID(longLongForKey("source_id", share));
        photo->setSourceOwnerID(longLongForKey("owner_id", share));
        photos.push_back(std::move(photo));
    }
    return photos;
}

std::shared_ptr<KNNNewsSharePhotoAttacheMent> KNNNewsFeedItemBase::loadSharePhotoAttachMent(const base::Value& data) {
    // Only the first entry is looked at: if it is not an object the result is null, even if later
    // ones are.
    const base::Value& first = data["attachement_list"][size_t{0}];
    if (!first.isDictionary()) {
        return nullptr;
    }
    auto photo = std::make_shared<KNNNewsSharePhotoAttacheMent>();
    fillAttachment(*photo, first);
    // Here the source id is the feed's own, while the owner comes from the photo's entry.
    photo->setSourceID(longLongForKey("source_id", data));
    photo->setSourceOwnerID(longLongForKey("owner_id", first));
    return photo;
}

std::shared_ptr<KNNNewsSharePhotoAttacheMent> KNNNewsFeedItemBase::loadPhotoAttachMent(const base::Value& entry,
                                                                                       int64_t sourceId) {
    // Null tells the caller to pass over this entry, as loadUploadedPhotos does.
    if (!entry.isDictionary()) {
        return nullptr;
    }
    auto photo = std::make_shared<KNNNewsSharePhotoAttacheMent>();
    fillAttachment(*photo, entry);
    photo->setSourceID(sourceId);
    photo->setSourceOwnerID(longLongForKey("owner_id", entry));
    return photo;
}

std::shared_ptr<KNNNewsFeedVoice> KNNNewsFeedItemBase::loadVoiceDataWith(const base::Value& data) {
    const base::Value& dictionary = data["voice"];
    // Null stands for no voice, so callers need only test the pointer.
    if (!isDictionaryWithEntries(dictionary)) {
        return nullptr;
    }
    auto voice = std::make_shared<KNNNewsFeedVoice>();
    voice->setVoiceID(longForKey("voice_id", dictionary));
    voice->setVoiceTimeLen(intForKey("voice_length", dictionary));
    voice->setVoiceRate(intForKey("voice_rate", dictionary));
    voice->setVoiceSize(intForKey("voice_size", dictionary));
    voice->setVoiceUrl(textForKey("voice_url", dictionary));
    voice->setVoicePlayCnt(intForKey("voice_count", dictionary));
    return voice;
}

// Adds the platform and user id to a click URL. The addition starts with "&", so it continues a
// query the URL already has.
std::string KNNNewsFeedItemBase::makeUpUrl(std::string_view url, int64_t uid) {
    static constexpr std::string_view kUrlTail = "&url=";
    const std::string extra = "&platformref=3G&uid=" + std::to_string(uid);
    std::string result(url);
    // A URL ending in "&url=" waits for a target to be joined on, so that tail has to stay last:
    // "a?x=1&url=" with uid 7 becomes "a?x=1&platformref=3G&uid=7&url=". Other URLs get the
    // addition at the end.
    if (base::text::hasSuffix(url, kUrlTail)) {
        result.insert(result.size() - kUrlTail.size(), extra);
    } else {
        result += extra;
    }
    return result;
}

// --- Layout helpers

double KNNNewsFeedItemBase::contentWidthForCellType(int32_t cellType) {
    const double inset = cellType == 0 ? 11 : 5;
    double width = gfx::Screen::size().width - inset - 10;
    if (cellType == 2 || cellType == 3 || cellType == 4) {
        width -= 41;
    }
    return width;
}

namespace {
// Sets the style on an empty text. The callers add the words afterwards, because setting them with
// a width lays them out in the style in force.
std::shared_ptr<KNNCustomRichText> styledRichText(const KNNNewsFeedItemBase::TextStyle& style) {
    auto text = std::make_shared<KNNCustomRichText>();
    text->setFontKey(style.fontKey);
    text->setFontSize(style.fontSize);
    text->setBoldFont(style.bold);
    text->setLineSpace(style.lineSpace);
    return text;
}
} // namespace

std::shared_ptr<KNNCustomRichText> KNNNewsFeedItemBase::richText(std::string_view text, double width,
                                                                 const TextStyle& style) {
    // Null rather than an empty layout, so a caller can test the pointer to see if there is text;
    // the album caption relies on this.
    if (text.empty()) {
        return nullptr;
    }
    auto rich = styledRichText(style);
    rich->setRichText(text, width);
    return rich;
}

std::shared_ptr<KNNCustomRichText> KNNNewsFeedItemBase::titleText(std::string_view text, double width,
                                                                  int32_t actionType, const TextStyle& style) {
    if (text.empty()) {
        return nullptr;
    }
    auto rich = styledRichText(style);
    // The one difference from richText: the words go in as a title that carries an action type.
    rich->setTitleText(text, width, actionType);
    return rich;
}

// Moves the client's name to its new start and then fits it to the width. The item's time must
// have been laid out already, as relayoutFooterParts does, or the name would follow the old time.
void KNNNewsFeedItemBase::relayoutTerminal(const std::shared_ptr<KNNNewsFeedTerminal>& terminal, double width) const {
    if (!terminal) {
        return;
    }
    if (const auto& name = terminal->name()) {
        const double x = terminalX();
        // Only x changes; the starting point keeps its y and the name keeps its top.
        name->setOriginalPnt({x, name->originalPnt().y});
        name->moveTo({x, name->top()});
    }
    terminal->relayoutWithWidth(width);
}

// --- Mappings

int32_t KNNNewsFeedItemBase::commentTypeForFeedItem(const KNNNewsFeedItemBase* item) {
    if (!item) {
        return -1;
    }
    // Matters for two groups only: a page's feed gives 3 instead of 14 in the group of 103, and 1
    // instead of 13 in the group of 701.
    const bool pageOwner = KCUser::isPageUser(item->userId());
    switch (item->type()) {
    case 102:
    case 104:
    case 107:
    case 110:
    case 2003:
    case 2004:
    case 2005:
    case 2006:
    case 2009:
    case 2032:
    case 2035:
    case 2036:
    case 8001:
    case 8002:
    case 8020:
    case 8022:
        return 3;
    case 103:
    case 8025:
    case 8027:
    case 8029:
        return pageOwner ? 3 : 14;
    case 701:
    case 8024:
    case 8026:
    case 8028:
        return pageOwner ? 1 : 13;
    case 111:
        return 12;
    case 503:
    case 504:
        return 15;
    case 580:
        return 10;
    case 601:
    case 2012:
        return 2;
    case 709:
    case 65529:
        return 0;
    case 710:
        return 11;
    case 1101:
        return 5;
    case 1104:
        return 6;
    case 1105:
        return 7;
    case 2013:
    case 2038:
        // No photo or one gives 1; two or more give 0, the same as type 709.
        return item->attachedPhotoCount() < 2 ? 1 : 0;
    case 2108:
    case 2109:
        return 4;
    case 65531:
        // A share goes by the kind of object it carries: kind 2 gives 14, any other kind gives 3.
        return item->collectionKind() == 2 ? 14 : 3;
    default:
        return -1;
    }
}

// Unlike commentTypeForFeedItem, this gives 0 both for no item and for a type it does not know.
int32_t KNNNewsFeedItemBase::shareSourceTypeForMCSRequest(const KNNNewsFeedItemBase* item) {
    if (!item) {
        return 0;
    }
    switch (item->type()) {
    case 102:
    case 601:
        return 1;
    case 103:
    case 111:
    case 701:
    case 710:
        return 2;
    case 104:
    case 709:
    case 65529:
        return 8;
    case 107:
    case 8001:
    case 8002:
        return 6;
    case 110:
        return 10;
    case 503:
    case 504:
    case 2108:
    case 2109:
        return 12;
    case 2003:
    case 2012:
    case 2032:
        return 20;
    case 2005:
        return 21;
    case 2004:
    case 2036:
    case 8022:
        return 22;
    case 2006:
        return 23;
    case 2009:
    case 2035:
    case 8020:
        return 136;
    case 2013:
    case 2038:
        // With fewer than two photos the code is 22, as for type 2004; from two on it is 136, as
        // for type 2009.
        return item->attachedPhotoCount() < 2 ? 22 : 136;
    case 8024:
    case 8025:
    case 8026:
    case 8027:
    case 8028:
    case 8029:
        return 151;
    case 65531:
        // The kind of the shared object is passed on unchanged, so sharing a share names the
        // object and not the share around it.
        return item->collectionKind();
    default:
        return 0;
    }
}
