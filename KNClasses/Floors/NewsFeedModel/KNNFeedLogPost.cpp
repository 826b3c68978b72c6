/*
 * Fills the forms of two small log requests and hands them to sendQuery. Each request method
 * returns early on input it cannot use, then marks the post hidden, completes pair_ and sends it.
 * The copy methods and the archive factories at the end create the same kind of post again, from a
 * live one or from a coder.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNFeedLogPost.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "platform/base/KeyedUnarchiver.h"

void KNNAidPost::requestWithParams(const base::Value& params) {
    if (!params.isDictionary()) {
        return;
    }
    if (!hasPair_) {
        pair_ = params.asDictionary();
        hasPair_ = true;
    }
    markHidden();
    sendQuery(pair_, "ads/record");
}

std::shared_ptr<NetvaneOperation> KNNAidPost::copy() const {
    auto post = std::make_shared<KNNAidPost>();
    copyFormInto(*post);
    return post;
}

void KNNNewsFeedReadPost::requestWithId(const base::Value& feedId, int32_t newsFeedType, const base::Value& sourceId,
                                        const base::Value& isMiniFeed) {
    if (feedId.isNull()) {
        return;
    }
    base::Value holder;
    // longLongForKey reads by key, so the bare id is wrapped in a dictionary first; the form
    // itself gets the id just as it was passed.
    holder.set("id", feedId);
    targetFeedId_ = KNNNewsFeedItemBase::longLongForKey("id", holder);
    markHidden();
    pair_.set("id", feedId);
    if ((newsFeedType >= 8001 && newsFeedType <= 8004) || newsFeedType == 8015) {
        pair_.set("type", newsFeedType);
        // Type 8003 with a null source id still sends "type", just without "source_id".
        if (!sourceId.isNull()) {
            pair_.set("source_id", sourceId);
        }
    }
    holder.set("flag", isMiniFeed);
    if (!isMiniFeed.isNull() && KNNNewsFeedItemBase::intForKey("flag", holder) == 1) {
        pair_.set("is_mini_feed", isMiniFeed);
    }
    hasPair_ = true;
    sendQuery(pair_, "feed/read");
}

std::shared_ptr<NetvaneOperation> KNNNewsFeedReadPost::copy() const {
    auto post = std::make_shared<KNNNewsFeedReadPost>();
    copyFormInto(*post);
    // The feed id belongs to this class and not to the form, so it is copied separately.
    post->targetFeedId_ = targetFeedId_;
    return post;
}

namespace {

template <class Post> std::shared_ptr<NetvaneOperation> decodeFeedLog(base::KeyedUnarchiver& coder) {
    auto post = std::make_shared<Post>();
    post->decodePostWithCoder(coder);
    return post;
}

// Each name is the string the class returns from archiveClassName(); the two have to be changed
// together.
const base::ArchiveRegistration aidPostRegistration("KNNAidPost", decodeFeedLog<KNNAidPost>);
const base::ArchiveRegistration readPostRegistration("KNNNewsFeedReadPost", decodeFeedLog<KNNNewsFeedReadPost>);

} // namespace
