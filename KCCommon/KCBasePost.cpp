/*
 * Keeps a post's record in step with its HTTP operation and tells the callback in
 * postStateChanged_ about each step. Ready and executing come in through the operation's state
 * handler, while completion and failure come from the two outcome overrides. A finished transfer
 * first has its reply read into the error text and responseCode_, so the callback finds both in
 * place when it runs. Copying and archiving carry the record along, and a copy or decoded post
 * starts again with the success code.
 */
#include "KCCommon/KCBasePost.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCReplyParser.h"
#include "KCCommon/KCRequestSupport.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/MainThread.h"
#include "platform/base/NotificationCenter.h"

#include <limits>

namespace {

// Narrows a server code without wrapping. A plain cast would turn 4294967398 into 102, a
// sign-in-again code; here it becomes the broken-reply code.
int32_t clampedCode(int64_t code) {
    if (code > std::numeric_limits<int32_t>::max() || code < std::numeric_limits<int32_t>::min()) {
        return static_cast<int32_t>(KCError::kBrokenReplyCode);
    }
    return static_cast<int32_t>(code);
}

} // namespace

KCBasePost::KCBasePost() : postState_(std::make_shared<KCPostState>()) {
    installStateHandler();
}

KCBasePost::~KCBasePost() = default;

// Copying keeps two posts from writing to one record. Null gives a fresh record, so postState_ can
// be used without a check.
void KCBasePost::setPostState(const std::shared_ptr<KCPostState>& state) {
    sequence_.check();
    postState_ = state ? state->copy() : std::make_shared<KCPostState>();
}

void KCBasePost::initWithURLString(std::string_view urlString, std::optional<base::Dictionary> params,
                                   std::string_view httpMethod) {
    sequence_.check();
    NetvaneOperation::initWithURLString(urlString, std::move(params), httpMethod);
    responseCode_ = kSuccessCode;
    if (!postState_) {
        postState_ = std::make_shared<KCPostState>();
    }
}

void KCBasePost::installStateHandler() {
    sequence_.check();
    // The handler lives in this operation, so it cannot outlive it.
    setOperationStateChangedHandler([this](State state) { operationStateChanged(state); });
}

void KCBasePost::operationStateChanged(State state) {
    sequence_.check();
    int32_t ePostState = 0;
    if (state == State::Ready) {
        ePostState = KCPostState::kStateWaiting;
    } else if (state == State::Executing) {
        ePostState = KCPostState::kStateSending;
    } else {
        return; // the outcome steps report completion and failure
    }
    if (base::isMainThread()) {
        reportPostState(ePostState);
        return;
    }
    // A transfer starts on the engine's worker; the queue hears of it on the main thread, before the outcome,
    // which is posted there after it.
    base::mainQueue().async([weak = weak_from_this(), ePostState] {
        if (auto operation = weak.lock()) {
            std::static_pointer_cast<KCBasePost>(operation)->reportPostState(ePostState);
        }
    });
}

void KCBasePost::reportPostState(int32_t ePostState) {
    sequence_.check();
    postState_->setEPostState(ePostState);
    // The callback is copied first, so it stays alive while running even if it replaces the one
    // stored in the post.
    PostStateChanged callback = postStateChanged_;
    if (!callback) {
        return;
    }
    // Not yet owned (bound while still being built): nobody can be told about it.
    if (auto self = std::static_pointer_cast<KCBasePost>(weak_from_this().lock())) {
        callback(self);
    }
}

bool KCBasePost::handleResponseMessage(const std::optional<base::Bytes>& body) {
    sequence_.check();
    static const base::Bytes kNoBody;
    responseCode_ = kSuccessCode;
    const KCReplyParser::Result parsed =
        KCReplyParser::parse(body ? *body : kNoBody, KCReplyParser::Arrays::FirstElement);
    const bool readable = parsed.has_value();
    // Text that is not JSON counts as decoded but not as readable: waiting pages are told without
    // a "result", and the post still fails below.
    const bool decoded = readable || parsed.error().is(KCReplyParser::Failure::NotJson);

    // A reply with error_code is still readable, so the post is reported as completed. The
    // callback has to look at responseCode() to tell a refusal from a success.
    if (readable && parsed->isDictionary() && parsed->contains("error_code")) {
        const KCError error = KCError::errorWithRestInfo(*parsed);
        postState_->setError(error.titleForError());
        responseCode_ = clampedCode(error.code());
    }
    // An empty or undecodable body tells the pages nothing; a text that is no JSON still ends their wait.
    if (decoded && !postState_->sendTime().empty()) {
        base::Dictionary info{{"call_id", base::Value(postState_->sendTime())}};
        if (readable) {
            info.set("result", *parsed);
        }
        base::NotificationCenter::defaultCenter().post(kPostTypeWebViewNotification, base::Value(std::move(info)));
    }
    // This runs before the unreadable case sets its own code, so such a reply is checked here with
    // kSuccessCode.
    if (KCError::isNeedLoginAgainError(responseCode_)) {
        KCRequestSupport::postSignInAgain(responseCode_);
    }
    if (!readable) {
        // Nothing says the post arrived: it is kept for another try rather than counted as sent.
        const KCError error = KCError::brokenReplyError();
        postState_->setError(error.titleForError());
        responseCode_ = clampedCode(error.code());
    }
    return readable;
}

// The reply is read even when no callback is set; only the state report is skipped then.
void KCBasePost::operationSucceeded() {
    sequence_.check();
    const bool readable = handleResponseMessage(responseData());
    if (postStateChanged_) {
        reportPostState(readable ? KCPostState::kStateCompleted : KCPostState::kStateFailed);
    }
    NetvaneOperation::operationSucceeded();
}

// No reply is read on this path, so responseCode_ and the record's error text are left as they
// were.
void KCBasePost::operationFailedWithError(const net::Error& error) {
    sequence_.check();
    if (postStateChanged_) {
        reportPostState(KCPostState::kStateFailed);
    }
    NetvaneOperation::operationFailedWithError(error);
}

void KCBasePost::copyPostInto(KCBasePost& target) const {
    copyInto(target);
    target.setPostState(postState_);
    target.postStateChanged_ = postStateChanged_;
    target.responseCode_ = kSuccessCode;
}

std::shared_ptr<NetvaneOperation> KCBasePost::copy() const {
    auto post = std::make_shared<KCBasePost>();
    copyPostInto(*post);
    return post;
}

// The callback is not archived, so whoever restores a post has to install it again.
void KCBasePost::encodeWithCoder(base::KeyedArchiver& coder) const {
    NetvaneOperation::encodeWithCoder(coder);
    coder.encodeObject(postState_, "postState");
}

void KCBasePost::decodePostWithCoder(base::KeyedUnarchiver& coder) {
    sequence_.check();
    decodeWithCoder(coder);
    // An archive without a record leaves the fresh one from the constructor in place.
    if (auto state = coder.decodeObjectForKey<KCPostState>("postState")) {
        setPostState(state);
    }
    responseCode_ = kSuccessCode;
}

namespace {

// The name given here has to match archiveClassName(), by which an archived post finds its
// factory.
const base::ArchiveRegistration registration("KCBasePost", [](base::KeyedUnarchiver& coder) {
    auto post = std::make_shared<KCBasePost>();
    post->decodePostWithCoder(coder);
    return std::static_pointer_cast<base::Archivable>(post);
});

} // namespace
