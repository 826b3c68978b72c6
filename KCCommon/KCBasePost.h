#pragma once
// The HTTP operation of every post that goes through the send queue (statuses, comments, shares, photos,
// voices, and hidden background operations such as deletes and read marks). It adds the post's record
// (KCPostState), reads the server's reply into the post's error text and outcome code when the request
// completes, and reports every state change to the queue through the postStateChanged callback.
//
// Writing a post: derive from KCBasePost, keep the fields that make the request, and give the class its own
// copy (every send runs a fresh copy), archive class name and encoding (posts are kept in files until they
// are done), and an archive registration:
//
//     class KCDeleteStatusPost : public KCBasePost {
//     public:
//         void deleteStatus(int64_t statusId) {
//             base::Dictionary fields{{"id", base::Value(statusId)}};
//             ... common fields, session_key, call_id (also the state's sendTime) ...
//             initWithURLString(KCRequestSupport::methodURL("status/delete"), std::move(fields), "POST");
//             KCMainSendQueue::sharedMainQueue()->addToLinearQueue(sharedFromThisAs<KCBasePost>());
//         }
//         std::shared_ptr<NetvaneOperation> copy() const override {
//             auto post = std::make_shared<KCDeleteStatusPost>();
//             copyPostInto(*post);
//             return post;
//         }
//         std::string archiveClassName() const override { return "KCDeleteStatusPost"; }
//     };
//     // KCDeleteStatusPost.cpp
//     static const base::ArchiveRegistration registration("KCDeleteStatusPost", [](base::KeyedUnarchiver& c) {
//         auto post = std::make_shared<KCDeleteStatusPost>();
//         post->decodePostWithCoder(c);
//         return post;
//     });
//
// A body that needs signing when it is built (the form posts) overrides postDataEncodingHandler(): encoders
// set with setCustomPostDataEncodingHandler are neither copied nor archived.
//
// Main thread; the body that bodySource() builds is built on the engine's worker. Not for: immediate API calls
// (KCBaseRequest), deciding what a failure means for the post (KCMainSendQueue).

#include "KCCommon/KCPostState.h"
#include "KCCommon/Netvane/NetvaneOperation.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Posted by a post whose state has a sendTime when its reply arrives: userInfo {"result": the reply (left
// out when none could be read), "call_id": the sendTime}. Pages and home screens match the call_id against
// the posts they sent.
inline constexpr std::string_view kPostTypeWebViewNotification = "PostTypeWebView";

class KCBasePost : public NetvaneOperation {
public:
    // The outcome code while the reply carries no error_code.
    static constexpr int32_t kSuccessCode = 99999999;

    using PostStateChanged = std::function<void(const std::shared_ptr<KCBasePost>& post)>;

    // init: a fresh state and the success code; not yet bound to a URL.
    KCBasePost();
    ~KCBasePost() override;

    // The record; never null.
    const std::shared_ptr<KCPostState>& postState() const { return postState_; }
    // Stores a copy of the state, which raises the counters of the one given.
    void setPostState(const std::shared_ptr<KCPostState>& state);

    // Called with the post after every state change it reports; the send queue installs it (addBlock:).
    const PostStateChanged& postStateChanged() const { return postStateChanged_; }
    void setPostStateChanged(PostStateChanged callback) { postStateChanged_ = std::move(callback); }
    void addBlock(PostStateChanged callback) { setPostStateChanged(std::move(callback)); }

    // kSuccessCode until a reply carries error_code, then that code; 1 when the reply was empty or could not
    // be read.
    int32_t responseCode() const { return responseCode_; }
    void setResponseCode(int32_t code) { responseCode_ = code; }
    int32_t errorCode() const { return responseCode_; }

    // Reads the reply: error text and outcome code, the "PostTypeWebView" notice, the sign-in-again notice.
    // False when the body is empty or cannot be read: the post did not get through.
    bool handleResponseMessage(const std::optional<base::Bytes>& body);

    // Outcome steps: the reply is read and the queue told (state 3, or 4 for an unreadable reply) before the
    // completion handlers run; a failure tells the queue (state 4) before the error handlers run.
    void operationSucceeded() override;
    void operationFailedWithError(const net::Error& error) override;

    // A voice-status upload (KCUploadVoiceStatus) answers true: the queue tracks its upload progress as it
    // does a photo post's.
    virtual bool isUploadVoiceStatus() const { return false; }

    // copyWithZone: a copy of a KCBasePost; subclasses override it to make their own class (copyPostInto).
    std::shared_ptr<NetvaneOperation> copy() const override;

    std::string archiveClassName() const override { return "KCBasePost"; }
    // The operation's keys, then "postState".
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    // initWithCoder: for the archive factories of KCBasePost and its subclasses.
    void decodePostWithCoder(base::KeyedUnarchiver& coder);

protected:
    // initWithURLString:params:httpMethod: on this post (created with the plain constructor and configured
    // first): binds it to its URL and keeps its state.
    void initWithURLString(std::string_view urlString, std::optional<base::Dictionary> params,
                           std::string_view httpMethod);
    // The copy of a post: the operation's fields, a copy of this post's state (the counters rise), the same
    // postStateChanged callback and the success code.
    void copyPostInto(KCBasePost& target) const;

    template <class Post> std::shared_ptr<Post> sharedFromThisAs() {
        return std::static_pointer_cast<Post>(shared_from_this());
    }

private:
    void installStateHandler();
    // The operation's own state: ready (1) and executing (2) are reported to the queue on the main thread.
    void operationStateChanged(State state);
    void reportPostState(int32_t ePostState);

    PostStateChanged postStateChanged_;
    std::shared_ptr<KCPostState> postState_;
    int32_t responseCode_ = kSuccessCode;
    base::SequenceChecker sequence_;
};
