#pragma once
// The one queue through which the client sends its posts in the background, one at a time: statuses,
// comments, shares, photos (single uploads and each photo of a multi-photo publish), voice statuses and hidden
// operations such as deletes and read marks. A post waits in the waiting list, is sent as a fresh copy
// (the post itself stays the post in flight), and on failure lands in the failed list, where the user
// retries or removes it; hidden posts that met a network failure are parked there once and sent again by
// addHiddenFromErrorQueueToDispath.
//
// Every post of the signed-in member is kept on disk from the moment it is queued until it is done or
// removed, so a crash or a kill loses nothing (KCSendQueueStore keeps the files). saveSendQueue (sign-out, end of
// background time, termination) writes the queue and empties it; restoreFrozenQueueIfNeed (creation, every sign-in)
// puts the member's posts back into the failed list, each once. With nobody signed in nothing is written or read.
//
// The queue shows progress and results in the status-bar notice window (KCSendQueueNotifyWindow) and posts
// "MainSendQueueStatusChanged" after every change. It is also a NetvaneEngine: reachabilityStatus()
// (0 none, 1 mobile data, 2 Wi-Fi) is read by many screens and managers.
//
// Main thread. removePostByIdentifier and the notices may be called from other threads; they run on the main
// thread while the caller waits.

#include "KCCommon/KCBasePost.h"
#include "KCCommon/KCPostState.h"
#include "KCCommon/KCSendQueueStore.h"
#include "KCCommon/Netvane/NetvaneEngine.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// userInfo {"count": waiting posts plus 1 while a post is in flight}; posted by others without userInfo.
inline constexpr std::string_view kMainSendQueueStatusChanged = "MainSendQueueStatusChanged";
// No userInfo: the receiver reads uidPhoto() and fCurrentProgress().
inline constexpr std::string_view kMainSendQueuePhotoProgressChanged = "MainSendQueuePhotoProgressChanged";

class KCMainSendQueue final : public NetvaneEngine {
    struct Token {
        explicit Token() = default;
    };

public:
    static constexpr std::string_view kArchiveDirectoryName = KCSendQueueStore::kDirectoryName;
    static constexpr std::string_view kCurrentTempExtension = KCSendQueueStore::kInFlightExtension;
    static constexpr std::string_view kSingleSendExtension = KCSendQueueStore::kQueuedExtension;
    // Without a network the first waiting post fails this many seconds after a send was to start.
    static constexpr double kNotReachableDelay = 0.5;
    // The server's code that leaves a failed post without a retry button.
    static constexpr int32_t kNoRetryErrorCode = 20300;

    // postStatusToStatusBar codes.
    enum class Notice : int {
        Sending = 0,
        Succeeded = 1,
        Failed = 2,
        HasMore = 3,
        Auto = 4,
        OwedResult = 5,
    };

    explicit KCMainSendQueue(Token);
    ~KCMainSendQueue() override;

    // The queue of the process, created on first use: it restores the signed-in member's posts and, with a
    // network, sends the hidden ones again.
    static std::shared_ptr<KCMainSendQueue> sharedMainQueue();
    // For tests: forgets the queue as a restart of the process does (its send in flight is cancelled).
    static void resetForTesting();

    // --- Posts
    // Installs the outcome callback, clears the error text, places the post (a text post queued for the first
    // time goes to the front, a photo post to the end), writes its file and starts the next send.
    void addToLinearQueue(const std::shared_ptr<KCBasePost>& post);
    // Moves the first failed post with this uniqueID back to the waiting list; starts the next send.
    void retrySend(std::string_view uniqueID);
    // Removes the post and its file; the post in flight is marked ignored instead (its send goes on, and a
    // failure leaves no trace).
    void removePostByIdentifier(std::string_view uniqueID);
    // Removes every visible post; the post in flight is marked ignored.
    void removeAllPost();
    // The states of the visible posts for the send-queue screen, newest first; the post in flight's with
    // canRemoveFromQueue false.
    std::vector<std::shared_ptr<KCPostState>> listAllPostOperations();
    bool isCurrentSending() const { return currentSinglePost_ != nullptr; }
    // Visible posts anywhere in the queue.
    int appearedPostCount() const;
    // Visible posts in flight (not ignored) or waiting, multi-photo posts left out.
    int appearedSendingPostCount() const;

    // --- Notices
    void notifyToStatusBar();
    // When the application becomes active: the sending notice while a post is in flight, else what is owed.
    void notifyToStatusBarResult();
    void postStatusToStatusBar(Notice code);
    void postStatusToStatusBar(int code);
    void postStatusChangeMessageToGlobal();
    // The window call of a notice handed over from another thread: {"type": 0..6, "count": n}.
    void notifyWnd(const base::Value& info);

    // --- Freezing
    // Writes every post to the member's folder (the post in flight as "currentTemp", after cancelling its
    // send) and empties the queue.
    void saveSendQueue();
    // Puts the member's written posts into the failed list ("currentTemp" ones first, then oldest first),
    // leaving out posts already queued. Unreadable files are deleted.
    void restoreFrozenQueueIfNeed();
    // The archive folder of the signed-in member; an empty path with nobody signed in.
    std::filesystem::path cacheSendQueueDirectoryName() const;

    // --- Sending
    void addHiddenFromErrorQueueToDispath();
    // The same move without starting a send.
    void mergeFrequentHiddenRequest();
    void dealWithLinearQueue();
    void dealWithLinearQueueOutside() { dealWithLinearQueue(); }

    // Inserts by timestamp, newest first, after equal ones; nothing when a state with the same uniqueID is
    // already in the list.
    static void insertByTimestamp(const std::shared_ptr<KCPostState>& state,
                                  std::vector<std::shared_ptr<KCPostState>>* list);

    // --- Read by the send-queue screen and its cells
    const std::string& uidPhoto() const { return uidPhoto_; }
    double fCurrentProgress() const { return fCurrentProgress_.load(); }
    const std::shared_ptr<KCBasePost>& currentSinglePost() const { return currentSinglePost_; }
    const std::vector<std::shared_ptr<KCBasePost>>& singleDispatch() const { return singleDispatch_; }
    const std::vector<std::shared_ptr<KCBasePost>>& frequentRequest() const { return frequentRequest_; }
    int32_t errCount() const { return errCount_; }
    bool isNeedDisplaySuccessedNotify() const { return isNeedDisplaySuccessedNotify_; }
    bool isNeedDisplayFailedNotify() const { return isNeedDisplayFailedNotify_; }

private:
    using PostList = std::vector<std::shared_ptr<KCBasePost>>;

    // Creation after the instance is published: will-terminate observer, restore, hidden resend.
    void start();
    KCBasePost::PostStateChanged outcomeCallback();
    void postStateChanged(const std::shared_ptr<KCBasePost>& copy);
    void requestCompleted(KCPostState& sent);
    void requestFailed(const KCPostState& sent);
    void notReachableInQueue();
    // Back to waiting after a failure, into the failed list; false for a multi-photo post, which is not kept.
    bool fileFailedPost(const std::shared_ptr<KCBasePost>& post, bool serverError);
    // addSingleDispath: places a post in the waiting list.
    void addSingleDispath(const std::shared_ptr<KCBasePost>& post);
    void moveHiddenToWaitingList();
    void removeNotify();
    // The success or failure notice at the end of a run (or owed, while the application is not active).
    void showRunResult(bool failed);
    void callWindow(int type, int count);
    bool holdsPost(std::string_view postId) const;

    // Files. A failed write is logged by the store; the post stays queued in memory.
    void keepPost(const KCBasePost& post, KCSendQueueStore::Slot slot = KCSendQueueStore::Slot::Queued);
    // The file of a post that stays in the queue, or no file for one that leaves it.
    void writeOrDeletePost(const std::shared_ptr<KCBasePost>& post, bool kept);

    PostList singleDispatch_;
    PostList frequentRequest_;
    std::shared_ptr<KCBasePost> currentSinglePost_;
    // The copy of the post in flight that is being sent.
    std::shared_ptr<KCBasePost> currentCopy_;
    int32_t errCount_ = 0;
    bool isNeedDisplaySuccessedNotify_ = false;
    bool isNeedDisplayFailedNotify_ = false;
    std::string uidPhoto_;
    std::atomic<double> fCurrentProgress_{0.0};
    base::ObserverToken willTerminate_;
    KCSendQueueStore store_;
    base::SequenceChecker sequence_;
};
