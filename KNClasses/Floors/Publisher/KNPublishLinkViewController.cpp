/*
 * Turns the opener's information and the send button's parameters into one "share/publishLink"
 * request. The request starts as a copy of the information, and later values replace earlier ones
 * under the same key: the session key, the link, the comment, then the page's title, picture and
 * description. After the post is handed over, an opener that gave an "identifier" also gets a
 * statistics record, and finishSend() comes last.
 */
#include "KNClasses/Floors/Publisher/KNPublishLinkViewController.h"

#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"

namespace {

// A null dictionary or a value that is not a string gives an empty string, so callers need to test
// for empty alone.
std::string textOf(const base::Value* dictionary, std::string_view key) {
    return dictionary ? std::string(dictionary->find(key).asString().value_or("")) : std::string();
}

} // namespace

KNPublishLinkViewController::KNPublishLinkViewController(const base::Value& info) {
    setCurrentPrgam(info.isDictionary() ? info.asDictionary() : base::Dictionary());
    bottombar()->setLocationButtonEnable(false);
    bottombar()->setPhotoButtonEnable(false);
}

void KNPublishLinkViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    askBeforeLeaving(!contentView()->text().empty() || photoimage());
}

void KNPublishLinkViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&,
                                                                        const base::Value* params) {
    if (refuseOverLimit()) {
        return;
    }
    base::Dictionary fields = currentPrgam();
    fields.set("session_key", sessionParams().find("session_key"));
    const base::Value info(currentPrgam());
    // A "shareUrl" from the parameters wins over the opener's "url". Otherwise the opener's link
    // is decoded and rebuilt; if decoding fails the raw link is used, and if no action or string
    // results, the "url" already copied into the fields stands.
    if (const std::string shareUrl = textOf(params, "shareUrl"); !shareUrl.empty()) {
        fields.set("url", base::Value(shareUrl));
    } else if (const std::string url = textOf(&info, "url");
               !url.empty() && textOf(&info, "extra3") != kUnchangedLinkKind) {
        if (const auto action = TesselURLAction::actionByURLString(NSStringEx::urlDecode(url).value_or(url))) {
            action->buildURLString();
            if (action->urlString()) {
                fields.set("url", base::Value(*action->urlString()));
            }
        }
    }

    std::string text = contentView()->text();
    if (text.empty()) {
        text = textOf(params, "publisherDefaultText");
    }
    // The hidden text is added to typed and default text alike: nothing typed, a default of "Look"
    // and a hidden "#a" send "Look#a".
    text += textOf(params, "publisherHiddenText");
    fields.set("comment", base::Value(text));
    for (const auto& [from, to] : {std::pair{"shareUrlTitle", "title"}, std::pair{"shareUrlImage", "thumb_url"},
                                   std::pair{"shareUrlDescription", "desc"}}) {
        if (params && params->contains(from)) {
            fields.set(to, params->find(from));
        }
    }
    publishPost()->postState()->setTitle("发布链接:" + text);
    publishPostWith(nullptr, fields, "share/publishLink");

    // A missing "extra2" to "extra5" is recorded as "0", but a missing "extra1" as an empty
    // string. "expand" is passed as absent when its key is missing, which differs from passing it
    // empty.
    if (const std::string identifier = textOf(&info, "identifier"); !identifier.empty()) {
        base::Array extras{base::Value(textOf(&info, "extra1"))};
        for (const char* key : {"extra2", "extra3", "extra4", "extra5"}) {
            const std::string extra = textOf(&info, key);
            extras.push_back(base::Value(info.contains(key) ? extra : std::string("0")));
        }
        const std::string expand = textOf(&info, "expand");
        KNStatistician::sharedStatistican()->addRecordWithIdentifier(
            identifier, extras, info.contains("expand") ? std::optional<std::string_view>(expand) : std::nullopt,
            false);
    }
    finishSend(text);
}
