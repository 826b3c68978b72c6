#pragma once
// Fetches one feed, or what a feed or a notification is about (a share, a status, a voice status, a blog, a
// photo, a photo set, a check-in, a review, a wish to go), and turns the reply into one item for the header
// of the comment screen (cell type 3). The comment screen builds the info from the feed or the notification,
// keeps the request, sends it once and hears exactly one answer: the item, or why there is none.
//
// Info keys: "type" (read as an integer; like notifications count as what they are about), "fid" (then the
// feed itself is fetched), "source_id", "owner_id", "photo_id", "password", "owner_name".
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Status.h"

#include <memory>
#include <string_view>

class KNNGetOneNewsfeedDelegate;

class KNNNewsFeedRequest : public KCBaseRequest {
public:
    static constexpr int32_t kCellType = 3;

    // Why there is no item when neither the network nor the API failed. Their failures come in their own
    // domain and code, with the text the screen shows (KCError::titleForError) as the message.
    enum class Failure {
        UnsupportedKind = 1, // a type the request has no call for
        NoItem = 2,          // the reply holds nothing the comment screen shows (an activity, a game, a group ...)
    };
    friend constexpr std::string_view statusDomain(Failure) { return "feed item"; }
    // The item for the comment screen's header, never empty, or why not.
    using Answer = base::Result<KNNNewsFeedItemPtr>;

    enum Kind : int32_t {
        kShare = 0,
        kStatus = 1,
        kWantToGo = 2,
        kCheckIn = 3,
        kEvaluation = 4,
        kBlog = 5,
        kPhoto = 6,
        kPhotoSet = 7,
        kUnsupported = 8,
    };

    KNNNewsFeedRequest();
    static std::shared_ptr<KNNNewsFeedRequest> create() { return std::make_shared<KNNNewsFeedRequest>(); }

    void sendNewsfeedResuestWithInfo(const base::Value& info);
    void sendQueryByInfo(const base::Value& info);

    static int32_t tranNotifyType2FeedType(int32_t type);
    // The item of one feed object, for the comment screen; nothing for a type without a class here.
    static KNNNewsFeedItemPtr dealResult(const base::Value& feed);
    // The item of an object reply, by the kind of the type sent; nothing when the reply gives none.
    KNNNewsFeedItemPtr dealNotifyResult(const base::Value& reply) const;

    std::shared_ptr<KNNGetOneNewsfeedDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KNNGetOneNewsfeedDelegate> delegate) { delegate_ = std::move(delegate); }
    const base::Dictionary& query() const { return query_; }
    int32_t type() const { return type_; }
    const base::Value& info() const { return info_; }

private:
    void handleReply(const base::Value& reply);
    void tell(const Answer& answer);

    std::weak_ptr<KNNGetOneNewsfeedDelegate> delegate_;
    base::Dictionary query_;
    int32_t type_ = 0;
    base::Value info_;
    base::SequenceChecker sequence_;
};

class KNNGetOneNewsfeedDelegate {
public:
    virtual ~KNNGetOneNewsfeedDelegate() = default;
    virtual void didGetOneNewsFeed(const KNNNewsFeedRequest::Answer& answer) = 0;
};
