// The home's comment bar: the plug-in that carries it, the bar's parameters for a timeline row, and the sent
// comment shown under its row at once.

#include "KNClasses/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/NewsFeed/KNNFeedLeaving.h"
#include "KNClasses/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/RichText/KNNCustomRichText.h"
#include "KNClasses/RichText/KNNElementIcon.h"
#include "KNClasses/RichText/KNNElementRangeText.h"
#include "KNClasses/RichText/KNNElementText.h"
#include "KNClasses/RichText/KNNLayoutParams.h"
#include "KNClasses/Settings/KNActionLogManager.h"
#include "KNClasses/Shell/Screens/KNPageIdentity.h"
#include "core/Skin/KCResManager.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLUtility.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/base/Date.h"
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

KNNLayoutParams userHomeCommentParams(double width, std::string_view fontKey) {
    KNNLayoutParams params;
    params.width = width;
    params.fontKey = std::string(fontKey);
    params.lineSpace = 2.0;
    params.clipType = 0;
    params.clipValue = KNNLayoutParams::kNoClip;
    return params;
}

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
    std::string idKey = "id";
    std::string ownerKey = "user_id";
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
    base::Dictionary params{{"offset_top", base::Value(static_cast<int64_t>(cellFrame.y()))},
                            {"offset_bottom", base::Value(static_cast<int64_t>(cellFrame.y() + cellFrame.height()))},
                            {"comment_type", base::Value(int64_t{kind})},
                            {idKey, base::Value(id)},
                            {ownerKey, base::Value(ownerId)},
                            {"vertical_offset_to_main", base::Value(kCollapsedCover)}};
    if (const auto* simple = dynamic_cast<const KNNSimpleFeedItem*>(&item); simple && type == 580 && simple->voice()) {
        params.set("voice_id", base::Value(int64_t{simple->voice()->voiceID()}));
    }
    if (item.feedId() != 0) {
        params.set("cell_feed_id", base::Value(item.feedId()));
    }
    if (KCUser::isPageUser(item.userId())) {
        params.set("isPage", base::Value(true));
    }
    return params;
}

bool KNNUserHomeViewController::newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data,
                                                                 const gfx::Rect& frame) {
    if (code != static_cast<int32_t>(KNNFeedActionCode::Comment) || !data || !plugin_) {
        return true;
    }
    base::Dictionary params = publishParams(*data, frame, userId_);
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
    KNNFeedLeaving::recordSentComment(*this, statisticalParams_, atFriendsInfo_);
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
    const auto user = KCMainUser::getInstance();
    auto comment = std::make_shared<KNNNewsFeedComment>();
    comment->setUserId(user->userId().value_or(0));
    comment->setName(user->userName().value_or(""));
    comment->setHeadUrl(user->headurl().value_or(""));
    comment->setTime(static_cast<int64_t>(base::Date::now().timeIntervalSince1970() * 1000));
    const std::string voiceUrl(info.find("voice_url").asString().value_or(""));
    if (!voiceUrl.empty()) {
        base::Dictionary voice{{"voice_url", voiceUrl}};
        for (const char* key : {"voice_length", "voice_size", "voice_count", "voice_rate", "voice_id"}) {
            if (info.contains(key)) {
                voice.set(key, info.find(key));
            }
        }
        comment->setVoice(std::make_shared<KNNNewsFeedVoice>(base::Value(std::move(voice))));
    }
    // A voice comment keeps room for its play button at the end of the last line.
    const double padding = comment->voice() ? 66 : 0;
    const double width = gfx::Screen::size().width - 37;

    auto name = std::make_shared<KNNElementText>();
    name->setStyle(1);
    KNNLayoutParams nameParams = userHomeCommentParams(width, KNNNewsFeedItemBase::kCommentFontKey);
    nameParams.boldFont = true;
    nameParams.currentLine = 1;
    nameParams.lastLinePaddingEnd = padding;
    name->setText(comment->name() + ": ", nameParams);
    gfx::Point end = name->lastLineTopRight();

    std::shared_ptr<KNNElementIcon> lock;
    std::shared_ptr<KNNElementRangeText> whisper;
    if (const base::Value& flag = userInfo.find("whisper"); flag.isNumber() && flag.asInt64().value_or(0) == 1) {
        double x = std::trunc(end.x);
        double baseY = end.y;
        // The lock starts a new line when it would not fit after the name.
        if (x + 12 > width) {
            x = 0;
            baseY = name->height();
        }
        lock = std::make_shared<KNNElementIcon>(gfx::Rect{x, std::trunc(baseY + 2), 12, 12});
        lock->setIconName("lock_icon");
        end = lock->lastLineTopRight();
        whisper = std::make_shared<KNNElementRangeText>();
        whisper->setTextColor(KCResManager::getInstance()->colorForKey("_newsFeedWhisper"));
        KNNLayoutParams whisperParams = userHomeCommentParams(width, "_newsFeedWhisper");
        whisperParams.originX = end.x + 2;
        whisperParams.originY = end.y - 2;
        whisper->setText("悄悄话", whisperParams);
        end = {whisper->lastLineTopRight().x + 2, whisper->lastLineTopRight().y};
    }

    auto content = std::make_shared<KNNCustomRichText>();
    content->setFontKey(std::string(KNNNewsFeedItemBase::kCommentFontKey));
    content->setLineSpace(2.0);
    content->setClipType(1);
    content->setClipValue(3.0);
    content->setOriginalPnt(end);
    content->setSkipType(0);
    content->setLastLinePadding(padding);
    std::string text(info.find("content").asString().value_or(""));
    if (comment->voice()) {
        if (const size_t at = text.find(KNNNewsFeedItemBase::kVoiceCommentNote); at != std::string::npos) {
            text.resize(at);
        }
    }
    if (!text.empty()) {
        content->setRichText(text, width);
    }
    content->insertRichElement(name, 0);
    if (width >= padding + content->lastLineTopRight().x) {
        content->setLastLineAdd(comment->voice() ? 4.0 : 0);
    }
    if (lock) {
        content->insertRichElement(lock, 1);
        content->insertRichElement(whisper, 2);
    }
    content->updateFrame();
    comment->setContent(std::move(content));
    comment->setFeedItem(item);

    auto comments = footer->comments().value_or(KNNNewsFeedFooterParts::Comments());
    // The row shows the oldest comment and the newest; the replaced one stops speaking.
    if (comments.size() >= 2) {
        if (const auto& replaced = comments.back(); replaced && replaced->voice()) {
            KNNAudioPlayListManager::shareInstance()->stopSpecial(
                NSStringEx::md5(replaced->voice()->voiceUrl().value_or("")).value_or(""),
                KLUtility::getInstanceAddress(item.get()));
        }
        comments.pop_back();
    }
    comments.push_back(std::move(comment));
    footer->setComments(std::move(comments));
    footer->setCommentsCount(footer->commentsCount() + 1);
    tableView_->reloadData();
}
