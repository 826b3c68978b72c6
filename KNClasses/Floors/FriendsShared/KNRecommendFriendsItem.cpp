/*
 * Turns a person entry of a reply into a record and works out the height of the row that shows it.
 * The member named height holds a layout kind, not points. It is set by
 * captionForRmdFriendPhotos(), which heightForCell() reaches through heightForRmdFriendStatus(),
 * so measuring a record also changes it.
 */
#include "KNClasses/Floors/FriendsShared/KNRecommendFriendsItem.h"

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>

namespace {

// Keeps a missing text apart from an empty one; captionForRmdFriendPhotos() treats the two
// differently.
std::optional<std::string> KNRecommendTextOf(const base::Value& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    return KCFriendItem::textOf(value);
}

// Narrows to 32 bits, so it suits counts and sizes. The user id is read without it and keeps 64
// bits.
int32_t KNRecommendIntOf(const base::Value& value) {
    return static_cast<int32_t>(KCFriendItem::integerOf(value));
}

} // namespace

KNRecommendFriendItemStatus KNRecommendFriendItemStatus::statusWithDic(const base::Value& status) {
    return {KNRecommendIntOf(status.find("comment_count")), KNRecommendTextOf(status.find("content"))};
}

KNRecommendFriendItemPhoto KNRecommendFriendItemPhoto::photoWithDic(const base::Value& photo) {
    KNRecommendFriendItemPhoto item;
    item.commentCount = KNRecommendIntOf(photo.find("comment_count"));
    item.album_id = KNRecommendIntOf(photo.find("album_id"));
    item.img_large_height = KNRecommendIntOf(photo.find("img_large_height"));
    item.img_large_width = KNRecommendIntOf(photo.find("img_large_width"));
    item.view_count = KNRecommendIntOf(photo.find("view_count"));
    item.caption = KNRecommendTextOf(photo.find("caption"));
    item.img_head = KNRecommendTextOf(photo.find("img_head"));
    item.img_main = KNRecommendTextOf(photo.find("img_main"));
    item.img_large = KNRecommendTextOf(photo.find("img_large"));
    return item;
}

std::shared_ptr<KNRecommendFriendsItem> KNRecommendFriendsItem::initWithDictionary(const base::Value& person) {
    auto item = std::make_shared<KNRecommendFriendsItem>();
    // A contact without an account keeps no id at all, rather than an id of 0.
    if (const base::Value& id = person.find("user_id"); !id.isNull()) {
        item->userId = KCFriendItem::integerOf(id);
    }
    item->userName = KNRecommendTextOf(person.find("user_name"));
    const base::Value& urls = person.find("user_urls");
    const base::Value& nestedHead = urls.find("head_url");
    // The head_url inside user_urls wins, and the top-level one is used only when the nested one
    // is null.
    item->headURL = KNRecommendTextOf(nestedHead.isNull() ? person.find("head_url") : nestedHead);
    item->tinyURL = KNRecommendTextOf(person.find("tiny_url"));
    item->mainURL = KNRecommendTextOf(person.find("main_url"));
    if (const auto flex = urls.find("flex_url").asString(); flex && !flex->empty()) {
        item->flexurl = std::string(*flex);
    }
    if (const base::Value& status = person.find("status"); status.isDictionary()) {
        item->status = KNRecommendFriendItemStatus::statusWithDic(status);
    }
    item->origin = KNRecommendIntOf(person.find("origin"));
    item->phoneNumber = KNRecommendTextOf(person.find("phone_number"));
    for (const base::Value& photo : person.find("photo_list").asArray()) {
        item->photos.push_back(KNRecommendFriendItemPhoto::photoWithDic(photo));
    }
    const base::Value& shared = person.find("shared_friends_count");
    // A negative count becomes 0, and so does a value that is neither number nor text.
    item->sharedFriendsCount = shared.isNumber() || shared.isString() ? std::max(0, KNRecommendIntOf(shared)) : 0;
    const std::string gender = KCFriendItem::textOf(person.find("gender"));
    item->gender = gender.empty() ? "未知" : gender;
    item->type = KNRecommendTextOf(person.find("type"));
    // The may-know list marks people it proposes for the first time.
    item->isNew = KNRecommendIntOf(person.find("is_new")) != 0;
    return item;
}

// With the captions "", "" and "sea" the result is "sea" and the kind is captioned. If every
// caption is "", the result is none and the kind is plain.
std::optional<std::string> KNRecommendFriendsItem::captionForRmdFriendPhotos() {
    if (photos.empty()) {
        return std::nullopt;
    }
    for (const KNRecommendFriendItemPhoto& photo : photos) {
        // A photo without any caption counts as captioned too, and then gives no text.
        if (!photo.caption || !photo.caption->empty()) {
            height = kCaptionedPhotos;
            return photo.caption;
        }
    }
    height = kPlainPhotos;
    return std::nullopt;
}

double KNRecommendFriendsItem::heightForRmdFriendStatus() {
    // Photos take precedence: a person who has any never shows the status text, even when no
    // caption is found.
    const auto text = photos.empty() ? (status ? status->content : std::nullopt) : captionForRmdFriendPhotos();
    if (!text || text->empty()) {
        return 0;
    }
    const gfx::Font font = gfx::Font::systemFont(kStatusFontSize);
    // One line is measured with a sample text to find the limit. If it is 17 points high the limit
    // is 51, so a text of two lines keeps its 34 and one of five lines is cut from 85 to 51.
    const double line = gfx::TextMeasure::size("aa", font, {kStatusWidth, 2000}).height;
    const double measured = gfx::TextMeasure::size(*text, font, {kStatusWidth, 2000}).height;
    return std::min(measured, line * kStatusMaxLines);
}

double KNRecommendFriendsItem::heightForCell() {
    // The kind is worked out before it is read, so a fresh record with photos gets its photo height at once.
    const double text = heightForRmdFriendStatus();
    // Without photos, two lines of 17 points give 51 + 34 = 85. Plain photos have no text, so
    // their height is fixed.
    switch (height) {
    case kNoPhotos:
        return 51 + text;
    case kCaptionedPhotos:
        return 180 + text;
    case kPlainPhotos:
        return 186;
    default:
        return 0;
    }
}
