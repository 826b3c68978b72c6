/*
 * Asks the server for a target's comment count and privacy level and hands the answers to two
 * callbacks. Each question looks up the comment type for a method name and a key table, copies the
 * matching query values and sends them on a request of its own, so a count and a privacy question
 * do not cancel each other. The object must be owned by a shared_ptr, since replies reach it
 * through weak_from_this.
 */
#include "KNClasses/Floors/Publisher/KNMiniPublisherCounts.h"

#include "KNClasses/Floors/Publisher/KNMiniPublisherTarget.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

#include "platform/base/Log.h"
#include "platform/base/WeakCallback.h"

KNMiniPublisherCounts::KNMiniPublisherCounts(CountAnswer count, PrivacyAnswer privacy)
    : count_(std::move(count)), privacy_(std::move(privacy)) {}

KNMiniPublisherCounts::~KNMiniPublisherCounts() {
    countRequest_->cancelRequest();
    privacyRequest_->cancelRequest();
}

void KNMiniPublisherCounts::askPrivacy(const base::Dictionary& query, int commentType) {
    sequence_.check();
    const KNMiniPublisherCommentType* info = miniPublisher::commentType(commentType);
    // A type without a privacy method sends nothing, and a privacy question already under way is
    // not cancelled.
    if (!info || info->privacyMethod.empty()) {
        return;
    }
    privacyRequest_->cancelRequest();
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}};
    // Each pair is the parameter name to send and the query key to read it from; keys the query
    // lacks are left out.
    for (const auto& [param, key] : info->privacyKeys) {
        if (query.contains(key)) {
            params.set(std::string(param), query.find(key));
        }
    }
    privacyRequest_->setAutoShowError(false);
    privacyRequest_->setOnCompletion(
        base::bindWeak(weak_from_this(), [](KNMiniPublisherCounts& counts, const base::Value& reply) {
            // A reply without a level makes no call; a level that cannot be read as an integer is
            // passed as -1.
            if (reply.contains("privacy_level")) {
                counts.privacy_(reply.find("privacy_level").asInt64().value_or(-1));
            }
        }));
    privacyRequest_->setOnError([](const KCError&) {});
    privacyRequest_->sendQuery(params, info->privacyMethod);
}

void KNMiniPublisherCounts::askCommentCount(const base::Dictionary& query, int commentType) {
    sequence_.check();
    const KNMiniPublisherCommentType* info = miniPublisher::commentType(commentType);
    if (!info || info->countMethod.empty()) {
        return;
    }
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}};
    if (query.contains("password")) {
        params.set("password", query.find("password"));
    }
    for (const auto& [param, key] : info->countKeys) {
        if (query.contains(key)) {
            params.set(std::string(param), query.find(key));
        }
    }
    countRequest_->cancelRequest();
    countRequest_->setAutoShowError(false);
    countRequest_->setOnCompletion(
        base::bindWeak(weak_from_this(), [](KNMiniPublisherCounts& counts, const base::Value& reply) {
            // A reply without a count still calls back, with an empty optional, so the receiver
            // can tell it from a count of 0.
            std::optional<int32_t> count;
            if (reply.contains("count")) {
                count = static_cast<int32_t>(NSDictionaryKNAdditions::intForKey(reply, "count", 0));
            }
            counts.count_(count);
        }));
    // A failure is only logged; count_ is not called, so the receiver keeps what it had.
    countRequest_->setOnError(
        [](const KCError& error) { base::log(base::LogLevel::Info, "获取评论数失败: " + error.titleForError()); });
    countRequest_->sendQuery(params, info->countMethod);
}
