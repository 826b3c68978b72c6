// The homes' ways out through texts and their voice plays: a tapped mention opens that member's home or
// the page's, a tapped link a group (a bare number) or the page the server names for it, and a voice of the
// shown timeline that starts playing counts its play.

#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/UserHome/KNNHomePagesViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/Main/KNNavigation.h"

#include "KCCommon/KCAllPhotoVoiceRequest.h"
#include "KCCommon/KCAllVoiceStatusRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KCCommon/KCVoiceCommentIncPlayCount.h"

#include "platform/base/WeakCallback.h"

#include <algorithm>
#include <charconv>
#include <cctype>

// Handles what leaves a home through its texts, and counts voice plays. A mention is routed by its
// user id to a page's home or a person's. A link made of digits goes straight to a group; any
// other link is first sent to the server, and the two reply callbacks both end in openUrlLink,
// with the server's page or the tapped link itself. A play is counted in the models first, and the
// server hears of it when one of them knew the voice.
bool KNNHomePagesViewController::attributedLabelAtAction(const std::shared_ptr<KCUser>& user) {
    const int64_t id = user ? user->userId().value_or(0) : 0;
    if (id == 0) {
        return true;
    }
    if (KCUser::isPageUser(id)) {
        KNNFeedLeavingBase::stopVoicePlayback();
        HomeRoutes::kPageHome.pushFrom(*this, {id});
    } else {
        openPerson(id, user->userName().value_or(""), user->headurl().value_or(""));
    }
    return true;
}

bool KNNHomePagesViewController::attributedLabelLinkAction(const std::string& linkUrl) {
    // The test for empty is needed because all_of is true for an empty range. The lambda takes
    // unsigned char since isdigit is undefined for negative values.
    if (!linkUrl.empty() &&
        std::all_of(linkUrl.begin(), linkUrl.end(), [](unsigned char c) { return std::isdigit(c); })) {
        // A bare number names a location-based group; one too long for an id opens nothing, never a web page.
        int64_t groupId = 0;
        const auto [end, error] = std::from_chars(linkUrl.data(), linkUrl.data() + linkUrl.size(), groupId);
        // Both checks must hold: "123" is read to its end and opens group 123, while a 20-digit
        // number overflows int64_t and sets an error.
        if (error == std::errc() && end == linkUrl.data() + linkUrl.size()) {
            GroupsRoutes::kGroupPage.push({groupId, std::nullopt});
        }
        return true;
    }
    KNNFeedLeavingBase::stopVoicePlayback();
    auto request = KCBaseRequest::create();
    request->setAutoShowError(false);
    // The callbacks hold the home weakly, so a reply that arrives after it has gone opens nothing
    // and a pending request doesn't keep it alive.
    std::weak_ptr<KNNHomePagesViewController> weak = self<KNNHomePagesViewController>();
    request->setOnCompletion([weak, linkUrl](const base::Value& reply) {
        const std::string page(reply.find("pageUrl").asString().value_or(""));
        if (const auto home = weak.lock()) {
            // A reply without a usable pageUrl falls back to the tapped link, as a failed request
            // does below.
            home->openUrlLink(page.empty() ? linkUrl : page);
        }
    });
    request->setOnError(base::bindWeak(
        weak, [linkUrl](KNNHomePagesViewController& home, const KCError&) { home.openUrlLink(linkUrl); }));
    request->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                        {"user_id", base::Value(KCMainUser::getInstance()->userId().value_or(0))},
                                        {"min_url", base::Value(linkUrl)},
                                        {"lat", base::Value(int64_t{0})},
                                        {"lon", base::Value(int64_t{0})}},
                       "place/getEventPageInfo");
    linkRequest_ = request;
    return true;
}

void KNNHomePagesViewController::openUrlLink(const std::string& url) {
    if (!url.empty()) {
        KNNFeedLeavingBase::openModalWebPage(url, "");
    }
}

void KNNHomePagesViewController::increasePlayCount(const base::Value& info) {
    const int64_t owner = info.find("ownerId").asInt64().value_or(0);
    const int64_t audio = info.find("audioId").asInt64().value_or(0);
    if (owner <= 0 || audio <= 0) {
        return;
    }
    const std::string url(info.find("url").asString().value_or(""));
    bool counted = false;
    if (newsFeedListModel_) {
        // The call stands left of the ||, so both models are asked. Written the other way round, a
        // hit in the first would skip the second and leave its count behind.
        counted = newsFeedListModel_->incPlayCountByFeedVoiceUrl(url, 1) || counted;
    }
    if (userHomeModel_) {
        counted = userHomeModel_->incPlayCountByFeedVoiceUrl(url, 1) || counted;
    }
    // No shown entry carries this voice, so the play isn't reported from here.
    if (!counted) {
        return;
    }
    const int64_t user = info.find("userId").asInt64().value_or(0);
    const int64_t source = info.find("sourcetype").asInt64().value_or(0);
    // The source picks the request and its last argument: 2 gives 3, 3 gives 4, and 5 to 8 give 1
    // to 4, so 7 is sent as 3. Any other source, such as 4, changes the models' counts and sends
    // nothing.
    if (source == 1) {
        std::make_shared<KCAllVoiceStatusRequest>()->incVoiceStatusPlayCntWithID(audio, user, 1);
    } else if (source == 2 || source == 3) {
        std::make_shared<KCAllPhotoVoiceRequest>()->incVoicePhotoPlayCntWithID(audio, user, 1, source == 2 ? 3 : 4);
    } else if (source >= 5 && source <= 8) {
        // The owner's whole id: its low half alone names somebody else.
        std::make_shared<KCVoiceCommentIncPlayCount>()->incVoiceCommentPlayCount(user, 0, audio, 1,
                                                                                 static_cast<int32_t>(source - 4));
    }
}
