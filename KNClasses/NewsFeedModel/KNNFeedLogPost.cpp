/*
 * Sends two kinds of log request, "ads/record" and "feed/read", through the shared linear send
 * queue. Each request method fills pair_, calls markHidden() and hands a copy of pair_ to
 * sendQuery(), which adds the session fields and keeps the signing secret for the encoder. copy()
 * and the archive registrations let a post be duplicated or restored by class name.
 */
#include "KNClasses/NewsFeedModel/KNNFeedLogPost.h"

#include "KNClasses/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPostForm.h"
#include "KCCommon/KCPostState.h"
#include "KCCommon/KCRequestSupport.h"
#include "platform/base/KeyedUnarchiver.h"

void KNNFeedLogPost::markHidden() {
    postState()->setItemType(0);
    postState()->setSendTime(KCPostForm::callIdText());
}

// params comes by value, so the call id and session key set here do not land in the caller's
// pair_, which can be sent again with fresh ones.
void KNNFeedLogPost::sendQuery(base::Dictionary params, std::string_view method) {
    params.set("call_id", KCPostForm::callIdText());
    params.set("session_key", KCMainUser::getInstance()->sessionKey());
    KCRequestSupport::addCommonParameters(params, {"format", "api_key", "v", "uniq_id", "client_info", "gz", "misc"});
    // Kept with the post so that the signature still matches the session_key set above if another
    // member signs in before the body is encoded.
    secret_ = KCMainUser::getInstance()->userSecretKey().value_or("");
    initWithURLString(KCRequestSupport::methodURL(method), std::move(params), "POST");
    KCMainSendQueue::sharedMainQueue()->addToLinearQueue(sharedFromThisAs<KCBasePost>());
}

NetvaneOperation::EncodingHandler KNNFeedLogPost::postDataEncodingHandler() const {
    // A post read back from its archive signs with the member signed in then.
    return KCRequestSupport::formEncoder(secret_.empty() ? KCMainUser::getInstance()->userSecretKey().value_or("")
                                                         : secret_);
}

void KNNFeedLogPost::copyLogInto(KNNFeedLogPost& target) const {
    copyPostInto(target);
    target.pair_ = pair_;
    target.hasPair_ = hasPair_;
    target.secret_ = secret_;
}

void KNNAidPost::requestWithParams(const base::Value& params) {
    if (!params.isDictionary()) {
        return;
    }
    // The first dictionary wins: once hasPair_ is set, a later call sends the held pair again and
    // ignores what its argument contains.
    if (!hasPair_) {
        pair_ = params.asDictionary();
        hasPair_ = true;
    }
    markHidden();
    sendQuery(pair_, "ads/record");
}

std::shared_ptr<NetvaneOperation> KNNAidPost::copy() const {
    auto post = std::make_shared<KNNAidPost>();
    copyLogInto(*post);
    return post;
}

void KNNNewsFeedReadPost::requestWithId(const base::Value& feedId, int32_t newsFeedType, const base::Value& sourceId,
                                        const base::Value& isMiniFeed) {
    if (feedId.isNull()) {
        return;
    }
    // The holder wraps the bare value so that the keyed parsing helpers can read it; pair_ still
    // gets feedId in the form it came.
    base::Value holder;
    holder.set("id", feedId);
    targetFeedId_ = KNNNewsFeedItemBase::longLongForKey("id", holder);
    markHidden();
    pair_.set("id", feedId);
    // Type 8003 adds the type and, if given, the source_id; type 8010 adds neither.
    if ((newsFeedType >= 8001 && newsFeedType <= 8004) || newsFeedType == 8015) {
        pair_.set("type", newsFeedType);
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
    copyLogInto(*post);
    post->targetFeedId_ = targetFeedId_;
    return post;
}

namespace {

template <class Post> std::shared_ptr<NetvaneOperation> decodeFeedLog(base::KeyedUnarchiver& coder) {
    auto post = std::make_shared<Post>();
    post->decodePostWithCoder(coder);
    return post;
}

const base::ArchiveRegistration aidPostRegistration("KNNAidPost", decodeFeedLog<KNNAidPost>);
const base::ArchiveRegistration readPostRegistration("KNNNewsFeedReadPost", decodeFeedLog<KNNNewsFeedReadPost>);

} // namespace
