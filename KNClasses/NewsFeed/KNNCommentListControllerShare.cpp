// The detail screen's share and favourite buttons on its navigation bar: which a feed kind gets, the share
// editor with its forwarding words, the favourite, and the action counted for a share.

#include "KNClasses/NewsFeed/KNNCommentListController.h"

#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/NewsFeed/KNNFeedLeaving.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

#include <initializer_list>

namespace {

// A plain linear scan over a short literal list; an unlisted type yields false.
bool commentShareTypeIn(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Feed kinds that get both share and favourite. The status kinds 503, 504, 2108 and 2109 are
// absent because setNavRightButtonWithItem handles them before asking here. A kind in neither list
// keeps both buttons hidden, so a new feed kind must be added to one of them to get any.
bool commentShareBothButtons(int32_t type) {
    return commentShareTypeIn(type, {102,  103,  104,  107,  110,  111,  501,  601,  701,  702,   709,   710,
                                     801,  1201, 2002, 2003, 2004, 2005, 2006, 2009, 2012, 2013,  2015,  2032,
                                     2035, 2036, 2038, 3801, 3802, 3803, 3804, 8001, 8002, 8003,  8004,  8020,
                                     8022, 8024, 8025, 8026, 8027, 8028, 8029, 8905, 8906, 65529, 65530, 65531});
}

// A null text counts as empty, so callers need only test empty().
std::string commentShareText(const std::shared_ptr<KNNCustomRichText>& text) {
    return text ? text->richText() : std::string();
}

} // namespace

// Clears the bar first, so calling this again does not stack a second pair of buttons. Both
// buttons start hidden and setNavRightButtonWithItem then decides by feed type; with no item yet,
// they stay hidden until it is called with one.
void KNNCommentListController::addNavigationButtons() {
    const auto& bar = navBar();
    bar->cleanExtendButtons();
    auto& skin = *KCResManager::getInstance();
    // Bound weakly so that a button on the bar does not keep the screen alive.
    bar->addExtendButtonWithTarget(
        base::bindWeak(this, [](KNNCommentListController& screen, ui::Control&) { screen.sharebtnClick(); }),
        skin.imageForKey("navigationbar_btn_share"), skin.imageForKey("navigationbar_btn_share_hl"));
    bar->addExtendButtonWithTarget(
        base::bindWeak(this, [](KNNCommentListController& screen, ui::Control&) { screen.favoritebtnClick(); }),
        skin.imageForKey("navigationbar_btn_favorite"), skin.imageForKey("navigationbar_btn_favorite_hl"));
    for (const auto& button : bar->extendButtons()) {
        button->setHidden(true);
    }
    setNavRightButtonWithItem(itemBase_);
}

// Only ever reveals or replaces buttons, never hides them, so it relies on addNavigationButtons
// having put the hidden pair on the bar. Status kinds drop that pair and get a fresh share button,
// visible from the start; other kinds outside the list leave the bar as it is.
void KNNCommentListController::setNavRightButtonWithItem(const KNNFeedItemPtr& item) {
    const auto& bar = navBar();
    if (!bar || !item) {
        return;
    }
    const int32_t type = item->type();
    if (commentShareTypeIn(type, {503, 504, 2108, 2109})) {
        // Statuses are forwarded, never collected.
        bar->cleanExtendButtons();
        auto& skin = *KCResManager::getInstance();
        bar->addExtendButtonWithTarget(
            base::bindWeak(this, [](KNNCommentListController& screen, ui::Control&) { screen.sharebtnClick(); }),
            skin.imageForKey("navigationbar_btn_share"), skin.imageForKey("navigationbar_btn_share_hl"));
        return;
    }
    if (commentShareBothButtons(type)) {
        for (const auto& button : bar->extendButtons()) {
            button->setHidden(false);
        }
    }
}

// Names the feed for the share and favourite requests. Comment types 4 and 15 send the id and
// owner under the forward_ keys, the rest under id and uid: comment type 4 with source id 900 and
// user 7 gives forward_doing_id 900 and forward_owner_id 7. Without an item the source type and
// both ids are 0.
base::Dictionary KNNCommentListController::fetchShareFeedParams() const {
    base::Dictionary params{{"comment_type", base::Value(int64_t{commentType_})}};
    const int32_t sourceType = itemBase_ ? KNNFeedLeaving::shareSourceType(*itemBase_) : 0;
    params.set("source_type", base::Value(int64_t{sourceType}));
    const bool status = commentType_ == 4 || commentType_ == 15;
    // Type 65531 is identified by its own feed id, every other type by the id of its source.
    const int64_t id = !itemBase_ ? 0 : itemBase_->type() == 65531 ? itemBase_->feedId() : itemBase_->feedSourceId();
    params.set(status ? "forward_doing_id" : "id", base::Value(id));
    params.set(status ? "forward_owner_id" : "uid", base::Value(itemBase_ ? itemBase_->userId() : int64_t{0}));
    return params;
}

// Several share types count as one action, for example 2, 22 and 151 all log "10322". A type
// outside these groups, 0 included, logs nothing.
void KNNCommentListController::addActionLogWithShareType(int32_t shareType) {
    const char* code = nullptr;
    if (shareType == 1 || shareType == 20) {
        code = "10324";
    } else if (shareType == 2 || shareType == 22 || shareType == 151) {
        code = "10322";
    } else if (shareType == 6 || shareType == 21) {
        code = "10326";
    } else if (shareType == 8 || shareType == 136) {
        code = "10323";
    } else if (shareType == 10 || shareType == 23) {
        code = "10325";
    } else if (shareType == 12 || shareType == 13) {
        code = "10321";
    }
    if (code) {
        KNActionLogManager::getInstance()->addAnActionWithHtf(code);
    }
}

// Builds what the publisher needs to open as a share editor: the feed's ids from
// fetchShareFeedParams, the prefilled forwarding words and the page and feed the share came from.
base::Dictionary KNNCommentListController::shareInfo() const {
    const base::Dictionary share = fetchShareFeedParams();
    base::Dictionary info{{"publishertype", base::Value(int64_t{5})},
                          {"comment_type", share.find("comment_type")},
                          {"source_type", share.find("source_type")}};
    // The key pair is chosen by source type 12 here but by comment type in fetchShareFeedParams,
    // hence the contains test before each copy.
    const bool status = share.find("source_type").asInt64() == 12;
    for (const char* key : status ? std::initializer_list<const char*>{"forward_doing_id", "forward_owner_id"}
                                  : std::initializer_list<const char*>{"id", "uid"}) {
        if (share.contains(key)) {
            info.set(key, share.find(key));
        }
    }
    info.set("type", base::Value(int64_t{0}));
    std::string forward;
    bool feedTypeIsShare = false;
    if (itemBase_) {
        const int32_t type = itemBase_->type();
        const std::string& name = itemBase_->userName();
        // Null for an item that carries no share parts; the branches below then treat its comment
        // as empty.
        const auto* parts = dynamic_cast<const KNNNewsFeedShareParts*>(itemBase_.get());
        if (type == 503 || type == 2108) {
            forward = "转自" + name;
        } else if (type == 504 || type == 2109) {
            // Status "hi" passed on by A becomes "转自A: hi" and is flagged as a share; with no
            // comment it is just "转自A" and unflagged, the same as types 503 and 2108.
            const std::string comment = parts ? commentShareText(parts->forwardComments()) : std::string();
            forward = comment.empty() ? "转自" + name : "转自" + name + ": " + comment;
            feedTypeIsShare = !comment.empty();
        } else if (commentShareTypeIn(type, {102, 2003, 2032, 103, 104, 2004, 2009, 2035, 2036, 8020, 8022, 8025, 8027,
                                             8029, 65531})) {
            std::string comment = parts ? commentShareText(parts->forwardComments()) : std::string();
            // A collection keeps its forward comment in its own place, and that one replaces the
            // comment from the parts even when it is empty.
            if (const auto* collection = dynamic_cast<const KNNCollectionFeedItem*>(itemBase_.get())) {
                comment = commentShareText(collection->forwardComment());
            }
            // With comment "hi" by A this gives "//A: hi", and with none an empty editor. The
            // share flag is set either way, unlike for statuses.
            forward = comment.empty() ? std::string() : "//" + name + ": " + comment;
            feedTypeIsShare = true;
        } else if (commentShareTypeIn(type, {107, 2005, 110, 2006})) {
            const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(itemBase_.get());
            // Types 107 and 2005 count as shares only when the item is a shared link; 110 and 2006
            // may also take their comment from the share parts. When neither fits, the words stay
            // empty and the flag unset.
            if (link || (parts && (type == 110 || type == 2006))) {
                const std::string comment =
                    link ? commentShareText(link->shareComments()) : commentShareText(parts->forwardComments());
                // A link without a comment still names its sharer, as "//A: ", whereas an item
                // with only share parts leaves the editor empty.
                forward = comment.empty() ? (link ? "//" + name + ": " : std::string()) : "//" + name + ": " + comment;
                feedTypeIsShare = true;
            }
        }
    }
    info.set("forward_comment", forward);
    // The key is left out rather than set to 0 when the feed is no share.
    if (feedTypeIsShare) {
        info.set("feedTypeIsShare", base::Value(int64_t{1}));
    }
    info.set("identifier", "share");
    info.set("extra1", KNPageIdentity::pageIDWithSource(kRoute));
    if (itemBase_) {
        info.set("extra2", std::to_string(itemBase_->feedId()));
        info.set("extra3", std::to_string(itemBase_->type()));
        if (!itemBase_->userName().empty()) {
            info.set("user_name", itemBase_->userName());
        }
    }
    return info;
}

// Voice playback stops before the editor comes up. The share is counted on the tap, before the
// editor is presented, so a share the user then abandons is counted too.
void KNNCommentListController::sharebtnClick() {
    KNNFeedLeaving::stopVoicePlayback();
    const base::Dictionary info = shareInfo();
    // The feed's source type serves as the share type; a missing one becomes 0, which logs
    // nothing.
    addActionLogWithShareType(static_cast<int32_t>(info.find("source_type").asInt64().value_or(0)));
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(info));
    if (const auto delegate = KSAppDelegate::shared()) {
        delegate->presentModelViewController(publisher, KNPublisherViewController::kSlideAnimation);
    }
}

// Hands the favourite to the publisher's static call without presenting an editor from here. Only
// the keys present are copied, so under comment types 4 and 15, where the ids carry forward_
// names, source_type alone goes along.
void KNNCommentListController::favoritebtnClick() {
    const base::Dictionary share = fetchShareFeedParams();
    base::Dictionary info{{"publishertype", base::Value(int64_t{6})}, {"type", base::Value(int64_t{1})}};
    for (const char* key : {"id", "uid", "source_type"}) {
        if (share.contains(key)) {
            info.set(key, share.find(key));
        }
    }
    KNPublisherViewController::publishFavorites(info);
}
