#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNNHomeRows.h"

#include "KNClasses/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedItemFactory.h"
#include "KNClasses/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"

namespace {

constexpr int64_t kStatusFeedType = 502;
constexpr int64_t kUserHomeVoiceStatusType = 504;
constexpr int64_t kBlogFeedType = 601;

} // namespace

std::shared_ptr<KNNUserHomeModel> KNNUserHomeModel::create(int64_t userId, int32_t pageId) {
    return std::make_shared<KNNUserHomeModel>(userId, pageId);
}

KNNUserHomeModel::KNNUserHomeModel(int64_t userId, int32_t pageId) {
    setPageSize(kPageSize);
    setRequestMethodWithPageID(pageId, userId);
    isPageChangeReload_ = false;
}

std::optional<std::string_view> KNNUserHomeModel::methodForPage(int32_t pageId) {
    switch (pageId) {
    case 204:
        return "blog/gets";
    case 205:
        return "status/gets";
    case 206:
    case 207:
        return "share/gets";
    default:
        return std::nullopt;
    }
}

std::string_view KNNUserHomeModel::listKeyForPage(int32_t pageId) {
    switch (pageId) {
    case 204:
        return "blog_list";
    case 205:
        return "status_list";
    default:
        return "share_list";
    }
}

base::Value KNNUserHomeModel::feedOfEntry(int32_t pageId, const base::Value& entry, int64_t userId,
                                          const std::string& userName, const std::string& headUrl) {
    if (!entry.isDictionary()) {
        return base::Value();
    }
    base::Value feed = entry;
    const int64_t id = entry["id"].asInt64().value_or(0);
    if (pageId == 204 || pageId == 205) {
        feed = base::Value(base::Dictionary());
        feed.set("id", id);
        feed.set("source_id", id);
        feed.set("time", entry["time"].asInt64().value_or(0));
        feed.set("comment_count", entry["comment_count"].asInt64().value_or(0));
        if (pageId == 205) {
            // A status that carries a voice is the feed's voice status, played and counted from its row.
            const base::Value& voice = entry["voice"];
            const bool spoken = voice.isDictionary() && voice.size() > 0;
            feed.set("type", spoken ? kUserHomeVoiceStatusType : kStatusFeedType);
            if (spoken) {
                feed.set("voice", voice);
            }
            feed.set("title", std::string(entry["content"].asString().value_or("")));
            if (const auto source = entry["source"].asString(); source && !source->empty()) {
                feed.set("origin_title", "来自" + std::string(*source));
            }
        } else {
            feed.set("type", kBlogFeedType);
            feed.set("title", std::string(entry["title"].asString().value_or("")));
            feed.set("description", std::string(entry["content"].asString().value_or("")));
        }
        if (entry["like"].isDictionary()) {
            feed.set("like", entry["like"]);
        }
    }
    // The rows are the member's own, whatever the entry says.
    if (!feed["user_id"].asInt64()) {
        feed.set("user_id", userId);
    }
    if (!feed["user_name"].isString()) {
        feed.set("user_name", userName);
    }
    if (!feed["user_urls"].isDictionary()) {
        feed.set("user_urls", base::Value(base::Dictionary{{"head_url", base::Value(headUrl)}}));
    }
    return feed;
}

void KNNUserHomeModel::setRequestMethodWithPageID(int32_t pageId, int64_t userId) {
    pageId_ = pageId;
    userId_ = userId;
    setMethod(std::string(methodForPage(pageId).value_or("")));
    query().set("uid", std::to_string(userId));
    if (pageId == 206 || pageId == 207) {
        query().set("type", pageId == 207 ? 1 : 0);
    } else {
        query().erase("type");
    }
    isPageChangeReload_ = true;
}

void KNNUserHomeModel::setOwner(std::string userName, std::string headUrl) {
    userName_ = std::move(userName);
    headUrl_ = std::move(headUrl);
}

void KNNUserHomeModel::loadMore(bool more, bool byUser) {
    (void)byUser;
    load(more);
}

void KNNUserHomeModel::didFinishLoad(const base::Value& reply) {
    const bool more = loadMore() && !isPageChangeReload_;
    setLoadMore(more);
    KNPageModel::didFinishLoad(reply);
    if (!more) {
        entries_.clear();
    }
    isPageChangeReload_ = false;
    const base::Value& list = reply[listKeyForPage(pageId_)];
    if (list.isArray()) {
        for (const base::Value& entry : list.asArray()) {
            const base::Value feed = feedOfEntry(pageId_, entry, userId_, userName_, headUrl_);
            KNNNewsFeedItemPtr item;
            if (pageId_ == 204 && feed.isDictionary()) {
                // Blogs keep the home's own blog record, which the blog cell lays out in the home's list.
                if ((item = KNNUserHomeBlogFeedItemClass::getNewsFeedWithData(feed, cellType_))) {
                    item->setType(static_cast<int32_t>(kBlogFeedType));
                }
            } else if (feed.isDictionary()) {
                item = KNNNewsFeedItemFactory::itemWithFeed(feed, cellType_);
            }
            if (item) {
                resultAry().emplace_back(std::move(item));
                entries_.push_back(entry);
            }
        }
    }
    const int64_t count = reply["count"].asInt64().value_or(0);
    setTotal(static_cast<int32_t>(count));
    isFeedListHasMore_ =
        reply["has_more"].asInt64().value_or(0) == 1 || (count > 0 && static_cast<int64_t>(resultAry().size()) < count);
    KNModel::didFinishLoad(reply);
}

KNNNewsFeedItemPtr KNNUserHomeModel::feedAtIndex(size_t index) const {
    return knnHomeRowAt<KNNNewsFeedItemBase>(resultAry(), index);
}

bool KNNUserHomeModel::incPlayCountByFeedVoiceUrl(const std::string& url, int32_t count) {
    bool counted = false;
    for (const Row& row : resultAry()) {
        const auto* item = std::any_cast<KNNNewsFeedItemPtr>(&row);
        auto* footer = item && *item ? dynamic_cast<KNNNewsFeedFooterParts*>(item->get()) : nullptr;
        if (footer && footer->voice() && !url.empty() && footer->voice()->voiceUrl() == url) {
            footer->voice()->setVoicePlayCnt(footer->voice()->voicePlayCnt() + count);
            counted = true;
        }
    }
    return counted;
}

std::optional<int64_t> KNNUserHomeModel::feedIdOfRow(const Row& row) const {
    if (const auto* item = std::any_cast<KNNNewsFeedItemPtr>(&row); item && *item) {
        return (*item)->feedId();
    }
    return std::nullopt;
}
