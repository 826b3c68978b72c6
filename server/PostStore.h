#pragma once
// What members published through the API (statuses, shares, photos, voices, the closing call of a multi-photo
// publish), and the first reply of each publishing call. A request that arrives again with the same
// session_key and call_id, method and sig is answered with that first reply and publishes nothing new, as the
// network's servers do for a client that lost a reply and sends its archived request again. A call whose
// fields name what it makes (a photo of a multi-photo publish by its queue and position, the queue's closing
// call by its queue) is that call again whenever the same member names the same thing, whatever its call_id.
// Replies that carry an error_code are not kept: the call took no effect, and its copy is a new try.
//
// Thread-safe. publish() runs one publishing call at a time, so two copies arriving together publish once.

#include "server/FormParams.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct PublishedPost {
    uint64_t uid = 0;
    std::string method;             // slash spelling
    FormParams fields;              // as sent, without "sig"
    std::vector<std::string> files; // names of the uploaded parts ("data", "voicedata")
    base::Value reply;              // what the call answered (ids and addresses of what it made)
};

class PostStore {
public:
    // The first replies kept; the oldest go beyond this many.
    static constexpr size_t kMaxKeptReplies = 10000;

    // Ids of what calls create, above every id of the world.
    enum class IdRange {
        Items,   // statuses and shares, from 900000001
        Uploads, // photos and voices, from 910000001
    };
    uint64_t nextId(IdRange range);

    struct Outcome {
        base::Value reply;
        bool replayed = false; // the first reply of an earlier copy
    };
    // The key of a request by its call_id; empty without one.
    static std::string requestKey(std::string_view sessionKey, std::string_view callId, std::string_view sig);
    // The key of a call by what it makes (ApiRouter::Identity); empty without a name.
    static std::string madeKey(uint64_t uid, std::string_view method, std::string_view identity);
    // The first reply when a call of this key was published before; else runs the call and keeps the post and
    // its reply unless the reply is an error. With an empty key every request is a new one.
    Outcome publish(const PublishedPost& post, const std::string& key, const std::function<base::Value()>& call);

    std::vector<PublishedPost> posts() const;
    // Posts of one method, in the order they were published.
    std::vector<PublishedPost> posts(std::string_view method) const;

    // Posts, kept replies and id counters, and back (restore adds to what is there).
    base::Value toValue() const;
    void restore(const base::Value& saved);

private:
    struct KeptReply {
        std::string method;
        base::Value reply;
    };
    void keepReply(std::string key, KeptReply reply);

    mutable std::mutex mutex_;
    std::mutex publishing_;
    std::vector<PublishedPost> posts_;
    std::map<std::string, KeptReply, std::less<>> replies_; // by requestKey or madeKey
    std::deque<std::string> replyOrder_;
    uint64_t nextItemId_ = 900000001;
    uint64_t nextUploadId_ = 910000001;
};

} // namespace server
