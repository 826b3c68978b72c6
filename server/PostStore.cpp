/*
 * Keeps members' published posts and the first reply given to each keyed publishing call, all in
 * memory, and turns both into a value and back for the saved state. A caller builds a key with
 * requestKey() or madeKey() and hands it to publish(), which either answers from the kept replies
 * or runs the given call and records its result. Two locks share the work: publishing_ lets one
 * publishing call run at a time, while mutex_ guards the data and is held only briefly. Where both
 * are needed, publishing_ is taken first.
 */
#include "server/PostStore.h"

#include "server/ApiError.h"

namespace server {

namespace {

std::string text(const base::Value& value) {
    return std::string(value.asString().value_or(""));
}

// A list of two-element arrays keeps the order of the fields and has room for a repeated name,
// which a dictionary keyed by name would not.
base::Value pairsOf(const FormParams& params) {
    base::Array pairs;
    for (const auto& [key, value] : params.entries())
        pairs.push_back(base::Array{key, value});
    return pairs;
}

FormParams paramsOf(const base::Value& pairs) {
    FormParams params;
    for (const auto& pair : pairs.asArray())
        params.add(text(pair[size_t{0}]), text(pair[size_t{1}]));
    return params;
}

} // namespace

// Hands out the current number and then advances the counter, so the first two Items calls give
// 900000001 and 900000002. It takes only mutex_, which publish() does not hold while its call
// runs, so that call can ask for ids here.
uint64_t PostStore::nextId(IdRange range) {
    std::lock_guard lock(mutex_);
    return range == IdRange::Items ? nextItemId_++ : nextUploadId_++;
}

// Two requests that share a call_id (sent within one clock tick) are told apart by their sig.
std::string PostStore::requestKey(std::string_view sessionKey, std::string_view callId, std::string_view sig) {
    if (callId.empty())
        return {};
    // The line breaks keep neighbouring parts apart: "ab" with "c" and "a" with "bc" would
    // otherwise give one key.
    return std::string(sessionKey) + '\n' + std::string(callId) + '\n' + std::string(sig);
}

// A member's own name for the thing: a sign-in later it is still the same thing.
std::string PostStore::madeKey(uint64_t uid, std::string_view method, std::string_view identity) {
    if (identity.empty())
        return {};
    return std::to_string(uid) + '\n' + std::string(method) + '\n' + std::string(identity);
}

PostStore::Outcome PostStore::publish(const PublishedPost& post, const std::string& key,
                                      const std::function<base::Value()>& call) {
    // Held until the reply is stored, so a second copy waits here and then finds the first reply.
    // The call must not enter publish() again on this store, since the mutex is not recursive.
    std::lock_guard publishing(publishing_);
    if (!key.empty()) {
        std::lock_guard lock(mutex_);
        // A key kept under another method does not count as a copy, so the call runs.
        if (auto it = replies_.find(key); it != replies_.end() && it->second.method == post.method)
            return Outcome{it->second.reply, true};
    }
    base::Value reply = call();
    if (errorCodeOf(reply) != 0)
        return Outcome{std::move(reply), false};
    std::lock_guard lock(mutex_);
    posts_.push_back(post);
    posts_.back().fields.remove("sig");
    posts_.back().reply = reply;
    if (!key.empty())
        keepReply(key, KeptReply{post.method, reply});
    return Outcome{std::move(reply), false};
}

// The caller must hold mutex_. The first reply under a key wins; a later one returns early, so
// that the key stands only once in replyOrder_ and the map and the queue hold the same keys.
void PostStore::keepReply(std::string key, KeptReply reply) {
    if (!replies_.emplace(key, std::move(reply)).second)
        return;
    replyOrder_.push_back(std::move(key));
    // With 10000 replies kept, one more new key drops the oldest. The map entry goes first because
    // its key is read from the front of the queue.
    while (replyOrder_.size() > kMaxKeptReplies) {
        replies_.erase(replyOrder_.front());
        replyOrder_.pop_front();
    }
}

std::vector<PublishedPost> PostStore::posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
}

std::vector<PublishedPost> PostStore::posts(std::string_view method) const {
    std::lock_guard lock(mutex_);
    std::vector<PublishedPost> found;
    for (const auto& post : posts_)
        if (post.method == method)
            found.push_back(post);
    return found;
}

base::Value PostStore::toValue() const {
    std::lock_guard lock(mutex_);
    base::Array posts;
    for (const auto& post : posts_) {
        base::Array files;
        for (const auto& name : post.files)
            files.push_back(name);
        posts.push_back(base::Dictionary{{"uid", post.uid},
                                         {"method", post.method},
                                         {"fields", pairsOf(post.fields)},
                                         {"files", std::move(files)},
                                         {"reply", post.reply}});
    }
    base::Array replies;
    // Written oldest first, so that restore() rebuilds the same order of dropping.
    for (const auto& key : replyOrder_) {
        const KeptReply& kept = replies_.at(key);
        replies.push_back(base::Dictionary{{"key", key}, {"method", kept.method}, {"reply", kept.reply}});
    }
    return base::Dictionary{{"posts", std::move(posts)},
                            {"replies", std::move(replies)},
                            {"next_item_id", nextItemId_},
                            {"next_upload_id", nextUploadId_}};
}

void PostStore::restore(const base::Value& saved) {
    std::lock_guard lock(mutex_);
    for (const auto& record : saved["posts"].asArray()) {
        PublishedPost post;
        post.uid = static_cast<uint64_t>(record["uid"].asInt64().value_or(0));
        post.method = text(record["method"]);
        post.fields = paramsOf(record["fields"]);
        for (const auto& name : record["files"].asArray())
            post.files.push_back(text(name));
        post.reply = record["reply"];
        posts_.push_back(std::move(post));
    }
    for (const auto& record : saved["replies"].asArray())
        keepReply(text(record["key"]), KeptReply{text(record["method"]), record["reply"]});
    // A counter never moves back: a saved 900000005 continues from there, while a missing number
    // counts as 0 and leaves the present value.
    nextItemId_ = std::max(nextItemId_, static_cast<uint64_t>(saved["next_item_id"].asInt64().value_or(0)));
    nextUploadId_ = std::max(nextUploadId_, static_cast<uint64_t>(saved["next_upload_id"].asInt64().value_or(0)));
}

} // namespace server
