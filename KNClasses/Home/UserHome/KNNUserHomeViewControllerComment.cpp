// The home's comment bar: the plug-in that carries it, the bar's parameters for a timeline row, and the sent
// comment shown under its row at once.

#include "KNClasses/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/NewsFeedModel/Cell/KNNFeedLeavingBase.h"
#include "KNClasses/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNSentComment.h"
#include "KNClasses/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Settings/KNActionLogManager.h"
#include "KNClasses/Shell/Screens/KNPageIdentity.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLUtility.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/gfx/Screen.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

struct KNNUserHomeCommentKind {
    std::initializer_list<int32_t> types;
    int32_t kind;
    const char* idKey;
    const char* ownerKey;
};

// Kinds not listed are commented on as blogs-like items: kind 2, "id", "user_id".
const KNNUserHomeCommentKind kUserHomeCommentKinds[] = {
    {{503, 504}, 15, "status_id", "owner_id"},
    {{580}, 10, "status_id", "owner_id"},
    {{2108, 2109}, 4, "status_id", "owner_id"},
    {{1101}, 5, "cid", "uid"},
    {{1104}, 6, "id", "owner_id"},
    {{1105}, 7, "want_to_id", "owner_id"},
    {{601, 2012}, 2, "id", "user_id"},
    {{701, 8024, 8026, 8028}, 13, "pid", "uid"},
    {{709}, 0, "aid", "uid"},
    {{710}, 11, "pid", "uid"},
    {{2013, 8905}, 1, "pid", "uid"},
    {{111}, 12, "id", "user_id"},
    {{103, 8025, 8027, 8029}, 14, "id", "user_id"},
    {{102, 104, 107, 110, 2003, 2004, 2005, 2006, 2009, 3801, 3802, 3803, 3804, 8001, 8002, 8020, 8022},
     3,
     "id",
     "user_id"},
};

} // namespace

std::shared_ptr<KNNativePlugIn> KNNUserHomeViewController::getPluginInstance() {
    if (plugin_) {
        return plugin_;
    }
    const auto host = self<KNNUserHomeViewController>();
    if (!host) {
        return nullptr;
    }
    const base::Value& settings =
        TesselSettings::shareInstance().pluginSettings().find(std::string(KNNativePlugIn::kClassName));
    plugin_ = settings.isNull() ? std::make_shared<KNNativePlugIn>(host)
                                : std::make_shared<KNNativePlugIn>(host, std::optional<base::Value>(settings));
    plugin_->setOtherDelegate(std::static_pointer_cast<KNMiniPublisherDelegate>(host));
    return plugin_;
}

base::Dictionary KNNUserHomeViewController::publishParams(const KNNNewsFeedItemBase& item, const gfx::Rect& cellFrame,
                                                          int64_t ownerId) {
    const int32_t type = item.type();
    int32_t kind = 2;
    std::string_view idKey = "id";
    std::string_view ownerKey = "user_id";
    int64_t id = item.feedSourceId();
    for (const auto& row : kUserHomeCommentKinds) {
        if (std::find(row.types.begin(), row.types.end(), type) != row.types.end()) {
            kind = row.kind;
            idKey = row.idKey;
            ownerKey = row.ownerKey;
            break;
        }
    }
    // Several photos of one upload are commented on as their album.
    if (type == 2013 && item.attachedPhotoCount() >= 2) {
        idKey = "aid";
    }
    if (const auto* favourite = dynamic_cast<const KNNCollectionFeedItem*>(&item)) {
        id = item.feedId();
        if (type == 65531) {
            kind = favourite->collectionType() == 2 ? 14 : 3;
        }
    }
    base::Dictionary params =
        KNNSentComment::barParams(item, cellFrame, {kind, idKey, ownerKey}, id, ownerId, kCollapsedCover);
    if (const auto* simple = dynamic_cast<const KNNSimpleFeedItem*>(&item); simple && type == 580 && simple->voice()) {
        params.set("voice_id", base::Value(int64_t{simple->voice()->voiceID()}));
    }
    return params;
}

bool KNNUserHomeViewController::newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data,
                                                                 const gfx::Rect& frame) {
    if (code != static_cast<int32_t>(KNNFeedActionCode::Comment) || !data || !plugin_) {
        return true;
    }
    base::Dictionary params = publishParams(*data, frame, ownerId_);
    if (dynamic_cast<const KNNSimpleFeedItem*>(data.get()) || dynamic_cast<const KNNPhotoFeedItem*>(data.get()) ||
        dynamic_cast<const KNNSharedPhotoFeedItem*>(data.get())) {
        const auto* footer = dynamic_cast<const KNNNewsFeedFooterParts*>(data.get());
        params.set("misc", KNActionLogManager::getInstance()->getMiscWithHtf(std::nullopt,
                                                                             footer && footer->voice() != nullptr, 0));
    }
    statisticalParams_ = base::Dictionary{{"identifier", "reply"},
                                          {"extra1", KNPageIdentity::pageIDWithSource(kClassName)},
                                          {"extra2", std::to_string(data->feedId())},
                                          {"extra3", std::to_string(data->type())},
                                          {"expand", std::to_string(data->userId())}};
    plugin_->createMiniPublisher(params);
    return true;
}

bool KNNUserHomeViewController::atFriendFinished(const base::Array& friends, bool dismissed) {
    if (dismissed) {
        atFriendsInfo_ = friends;
    }
    return true;
}

void KNNUserHomeViewController::onClickMiniPublisherSendButton(const base::Dictionary& info,
                                                               const base::Dictionary& userInfo) {
    KNNFeedLeavingBase::recordSentComment(*this, statisticalParams_, atFriendsInfo_);
    const int64_t feedId = userInfo.find("cell_feed_id").asInt64().value_or(0);
    if (feedId == 0) {
        return;
    }
    KNNFeedItemPtr item;
    for (size_t i = 0; i < timelineCount() && !item; ++i) {
        if (auto row = timelineItem(i); row && row->feedId() == feedId) {
            item = std::move(row);
        }
    }
    auto* footer = dynamic_cast<KNNNewsFeedFooterParts*>(item.get());
    if (!footer) {
        return;
    }
    auto comment = KNNSentComment::comment(info, userInfo, gfx::Screen::size().width - 37, true);
    KNNSentComment::addToSummary(*footer, item, std::move(comment), [&item](const KNNNewsFeedComment& replaced) {
        KNNAudioPlayListManager::shareInstance()->stopSpecial(
            NSStringEx::md5(replaced.voice()->voiceUrl().value_or("")).value_or(""),
            KLUtility::getInstanceAddress(item.get()));
    });
    tableView_->reloadData();
}
