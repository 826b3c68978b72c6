/*
 * Drives an editor that shares, collects or forwards an item described by a parameter dictionary.
 * The constructor stores that dictionary and switches off the bottom bar's optional controls;
 * loadView then reads the kind of item from it, sets titles and request methods, and may ask the
 * server about mention permissions. The right bar button copies the dictionary, adds the text and
 * posts to "status/forward" for source type 12 or to "share/publish" otherwise. A delegate, if
 * there is one, receives a summary before the container closes.
 */
#include "KNClasses/Floors/Publisher/KNCommentViewController.h"

#include "KNClasses/Floors/Lists/KNPublisherAccessoryBar.h"
#include "KNClasses/Floors/Publisher/KNPublisherContainer.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"

namespace {

// The word is appended to the title. An empty privacyMethod means that no permission query is made
// for that kind.
struct Kind {
    const char* word;
    const char* privacyMethod;
    const char* commentMethod;
};

// Several source types share one entry: 2, 22 and 151 all give the photo methods. An unknown type,
// including the 0 used when the key is missing, gets no word and falls back to "share/addComment".
Kind kindOf(int sourceType) {
    switch (sourceType) {
    case 1:
    case 20:
        return {"日志", "blog/privacy", "blog/addComment"};
    case 2:
    case 22:
    case 151:
        return {"照片", "photos/privacy", "photos/addComment"};
    case 8:
    case 136:
        return {"相册", "photos/privacy", "photos/addComment"};
    case 6:
    case 21:
        return {"链接", "", "share/addComment"};
    case 10:
    case 23:
        return {"视频", "", "share/addComment"};
    case 12:
    case 13:
        return {"状态", "", "status/addComment"};
    default:
        return {"", "", "share/addComment"};
    }
}

std::string textOf(const base::Dictionary& info, std::string_view key) {
    return NSDictionaryKNAdditions::stringForKey(base::Value(info), key, "");
}

} // namespace

// Anything but a dictionary becomes an empty one, so later lookups fall back to their defaults.
// The check box stays disabled until loadView finds a status whose owner can be commented to.
KNCommentViewController::KNCommentViewController(const base::Value& info) {
    bottombar()->setCheckInfo("评论给好友");
    bottombar()->setUid(std::nullopt);
    setCurrentPrgam(info.isDictionary() ? info.asDictionary() : base::Dictionary());
    bottombar()->setLocationButtonEnable(false);
    bottombar()->setPhotoButtonEnable(false);
    bottombar()->setCheckBoxViewEnable(false);
}

KNCommentViewController::~KNCommentViewController() {
    if (requestPermissions_) {
        requestPermissions_->cancelRequest();
    }
}

void KNCommentViewController::loadView() {
    KNPublishBigCommentViewController::loadView();
    const base::Dictionary& info = currentPrgam();
    const base::Value infoValue(info);
    pageType_ = NSDictionaryKNAdditions::intForKey(infoValue, "type", 0);
    sharetype_ = NSDictionaryKNAdditions::intForKey(infoValue, "source_type", 0);
    title_ = "分享";
    sendTitle_ = "分享";
    if (pageType_ == 1) {
        title_ = "收藏";
        sendTitle_ = "收藏";
        bottombar()->setAtButtonEnable(false);
    } else if (sharetype_ == kStatusKind) {
        // A name that can't be decoded is used as it came.
        const std::string name = NSStringEx::urlDecode(textOf(info, "user_name")).value_or(textOf(info, "user_name"));
        const bool noComment = info.contains("no_comment");
        // When "no_comment" is present it decides alone: 0 offers the box even without a name, 1
        // withholds it. When it is absent, the box needs a name and a forward owner that is not a
        // public page.
        const bool offer = noComment ? NSDictionaryKNAdditions::intForKey(infoValue, "no_comment", 0) != 1
                                     : !name.empty() && !KCUser::isPageUser(NSDictionaryKNAdditions::longLongForKey(
                                                            infoValue, "forward_owner_id", 0));
        if (offer) {
            bottombar()->setCheckBoxViewEnable(true);
            bottombar()->enableCheckButton(true);
            if (!name.empty()) {
                bottombar()->setCheckInfo("评论给" + name);
            }
            bottombar()->layoutIfNeeded();
            // The box starts ticked, so a forward also goes to the owner as a comment unless the
            // user clears it.
            bottombar()->setCheckState(true);
        }
    }
    if (const std::string forward = textOf(info, "forward_comment"); !forward.empty()) {
        setShareLink(forward);
    }
    const Kind kind = kindOf(sharetype_);
    // Source type 2 gives "分享照片", while a collected item keeps the bare "收藏".
    if (pageType_ != 1) {
        title_ += kind.word;
    }
    // Must be set before getAtPermissions runs, which returns at once when the method is empty.
    atRequestMethod_ = kind.privacyMethod;
    originalCommentMethod_ = kind.commentMethod;
    const std::string shareId = textOf(info, "share_id");
    const bool shared = info.contains("share_id") && shareId != "0";
    // Permissions are asked only for an item that is not itself a share: no "share_id" or a "0"
    // one, "feedTypeIsShare" not 1 and "comment_type" not 15.
    if (!shared && NSDictionaryKNAdditions::intForKey(infoValue, "feedTypeIsShare", 0) != 1 &&
        NSDictionaryKNAdditions::intForKey(infoValue, "comment_type", 0) != 15) {
        getAtPermissions();
    }
    if (const auto container = std::dynamic_pointer_cast<KNPublisherContainer>(parentControl())) {
        if (const auto& bar = container->accessoryBar()) {
            bar->setTitle(title_);
            bar->rightButton()->setTitle(sendTitle_, ui::ControlStateNormal);
        }
    }
}

void KNCommentViewController::getAtPermissions() {
    const base::Dictionary& info = currentPrgam();
    if (!info.contains("id") || !info.contains("uid") || atRequestMethod_.empty()) {
        return;
    }
    // A repeated call drops the earlier query, so one request at most is held.
    if (requestPermissions_) {
        requestPermissions_->cancelRequest();
    }
    requestPermissions_ = KCBaseRequest::create();
    requestPermissions_->setAutoShowError(false);
    base::Dictionary params = sessionParams();
    // Photos and albums use the same privacy method, so this flag tells the server that the id is
    // an album's.
    if (sharetype_ == 8 || sharetype_ == 136) {
        params.set("is_album", base::Value(int64_t{1}));
    }
    params.set("id", info.find("id"));
    params.set("owner_id", info.find("uid"));
    // The callback holds the editor weakly, so a pending request doesn't keep it alive and a late
    // reply is ignored. shared_from_this needs an editor already owned by a shared_ptr, which
    // rules out calling this from the constructor.
    std::weak_ptr<KNCommentViewController> weak =
        std::dynamic_pointer_cast<KNCommentViewController>(shared_from_this());
    const base::Value owner = info.find("uid");
    requestPermissions_->setOnCompletion([weak, owner](const base::Value& reply) {
        const auto editor = weak.lock();
        if (!editor) {
            return;
        }
        // A missing level reads as -1 and, like any value other than 1 or 2, leaves the bar as it
        // was. Level 1 gives the bar the owner's uid; level 2 turns mentions off.
        const int64_t level = reply.find("privacy_level").asInt64().value_or(-1);
        if (level == 1) {
            editor->bottombar()->setUid(
                NSDictionaryKNAdditions::longLongForKey(base::Value(base::Dictionary{{"uid", owner}}), "uid", 0));
        } else if (level == 2) {
            editor->bottombar()->setCanAtFriend(false);
        }
    });
    // A failed query is silent and leaves the mention settings unchanged.
    requestPermissions_->setOnError([](const KCError&) {});
    requestPermissions_->sendQuery(params, atRequestMethod_);
}

void KNCommentViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    askBeforeLeaving(!contentView()->text().empty());
}

void KNCommentViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&, const base::Value*) {
    if (refuseOverLimit()) {
        return;
    }
    const std::string text = contentView()->text();
    // Works on a copy, so the edits below don't alter the stored parameters.
    base::Dictionary params = currentPrgam();
    if (params.contains("identifier")) {
        base::Array extras;
        for (const char* key : {"extra1", "extra2", "extra3", "extra4", "extra5"}) {
            // Absent extras are recorded as "0", so five values are always passed in order.
            extras.push_back(base::Value(params.contains(key) ? textOf(params, key) : std::string("0")));
        }
        const std::string expand = textOf(params, "expand");
        KNStatistician::sharedStatistican()->addRecordWithIdentifier(
            textOf(params, "identifier"), extras,
            params.contains("expand") ? std::optional<std::string_view>(expand) : std::nullopt, false);
        // These keys serve only the statistics record and must not go out with the post.
        for (const char* key : {"identifier", "extra1", "extra2", "extra3", "extra4", "extra5", "expand"}) {
            params.erase(key);
        }
    }
    // A session key supplied with the item takes precedence over the current session's.
    if (!params.contains("session_key")) {
        params.set("session_key", sessionParams().find("session_key"));
    }
    std::string method;
    if (sharetype_ == kStatusKind) {
        if (bottombar()->currentCount() == 0 || text.empty()) {
            showCodeHUD(kNothingCode);
            return;
        }
        params.set("status", base::Value(text));
        if (bottombar()->getCheckState() && !text.empty()) {
            params.set("send_owner", base::Value(int64_t{1}));
        }
        method = "status/forward";
    } else {
        params.set("source_type", base::Value(int64_t{sharetype_}));
        params.set("comment", base::Value(text));
        if (params.contains("res_url")) {
            publishPost()->postState()->setImageURL(textOf(params, "res_url"));
        }
        const std::string shareId = textOf(params, "share_id");
        // An item that is already a share is posted under its share id: id 5 with share_id 12 goes
        // out as id 12.
        if (params.contains("share_id") && shareId != "0") {
            params.set("id", params.find("share_id"));
        }
        if (params.contains("owner_id")) {
            params.set("uid", params.find("owner_id"));
        }
        if (const std::string url = textOf(params, "url"); !url.empty()) {
            const auto action = std::make_shared<TesselURLAction>(NSStringEx::urlDecode(url).value_or(url));
            action->buildURLString();
            // If the action yields no string, the original "url" value is sent unchanged.
            if (action->urlString()) {
                params.set("url", base::Value(*action->urlString()));
            }
        }
        method = "share/publish";
    }
    const std::string barTitle = title_;
    publishPost()->postState()->setTitle(barTitle + " " + text);
    publishPostWith(nullptr, params, method);
    if (const auto delegate = requestDelegate()) {
        // The content stops before the first "转自", so "好转自A" reports "好"; without that marker find
        // returns npos and the whole text is kept.
        base::Dictionary data{{"publisher_type", base::Value(int64_t{1})},
                              {"source_type", base::Value(int64_t{containerPublishType()})},
                              {"content", base::Value(text.substr(0, text.find("转自")))},
                              {"is_comment", base::Value(bottombar()->getCheckState())}};
        if (publishPost()->pair().contains("call_id")) {
            data.set("call_id", publishPost()->pair().find("call_id"));
        }
        delegate->publishRequestData(data);
    }
    closeContainer();
}
