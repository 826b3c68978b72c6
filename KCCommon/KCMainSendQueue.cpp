/*
 * Sends posts one at a time and keeps failed ones for a retry. A post waits in singleDispatch_,
 * becomes currentSinglePost_ while a copy of it is sent, and is then dropped or parked in
 * frequentRequest_; store_ holds posts on file so that a later start can restore them. The copy's
 * outcome comes back through postStateChanged, which closes the post and starts the next one.
 * errCount_ gathers failures until the waiting list is empty, when one result is shown for the
 * whole run. The lists belong to the main thread.
 */
#include "KCCommon/KCMainSendQueue.h"

#include "KCCommon/KCPhotosUploadManager.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"

#include "core/KCConfig.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace fs = std::filesystem;

namespace {

// notifyWnd types.
constexpr int kWndSending = 0;
constexpr int kWndSuccess = 1;
constexpr int kWndError = 2;
constexpr int kWndHasMore = 3;
constexpr int kWndAuto = 4;
constexpr int kWndStop = 6;

// The mutex guards the pointer alone, not the state of the queue it points to.
struct Instance {
    std::mutex mutex;
    std::shared_ptr<KCMainSendQueue> queue;
};

Instance& instance() {
    static base::NoDestructor<Instance> slot;
    static const base::ResetRegistry::Registration reset("KCMainSendQueue", [] { KCMainSendQueue::resetForTesting(); });
    return *slot;
}

bool isVisible(const KCBasePost& post) {
    return post.postState()->isVisible();
}

bool isMultiPhoto(const KCBasePost& post) {
    return post.postState()->isMultiPhotosPost();
}

// The photo upload manager's closing call of a queue: the only post with a queue id that carries no photo.
bool isClosingCall(const KCPostState& state) {
    return state.queueId() != 0 && !state.isMultiPhotosPost();
}

bool isApplicationActive() {
    return base::Lifecycle::sharedInstance().state() == base::ApplicationState::Active;
}

// Runs the work on the main thread, waiting for it when called from another.
template <class F> void onMainThread(F&& work) {
    // Called directly here because a sync to the main queue from the main thread would wait for
    // itself.
    if (base::isMainThread()) {
        work();
    } else {
        base::mainQueue().sync(std::forward<F>(work));
    }
}

} // namespace

// --- Creation ------------------------------------------------------------------------------------------------

KCMainSendQueue::KCMainSendQueue(Token) : NetvaneEngine(KCConfig::globalConfig()->reachableHostname()) {
    // Nothing is resent on its own when the network comes back.
    setReachabilityChangedHandler([](int) {});
}

KCMainSendQueue::~KCMainSendQueue() {
    if (currentCopy_) {
        currentCopy_->cancel();
    }
}

std::shared_ptr<KCMainSendQueue> KCMainSendQueue::sharedMainQueue() {
    std::shared_ptr<KCMainSendQueue> created;
    {
        std::lock_guard lock(instance().mutex);
        if (instance().queue) {
            return instance().queue;
        }
        created = std::make_shared<KCMainSendQueue>(Token{});
        instance().queue = created;
    }
    // Outside the lock: restoring posts notices whose observers may ask for the queue.
    created->start();
    return created;
}

void KCMainSendQueue::resetForTesting() {
    // Declared outside the locked block, so that the queue's destructor, which cancels the copy in
    // flight, runs after the mutex has been released.
    std::shared_ptr<KCMainSendQueue> queue;
    {
        std::lock_guard lock(instance().mutex);
        queue = std::move(instance().queue);
    }
}

// Separate from the constructor because weak_from_this() is empty until a shared pointer owns the
// queue.
void KCMainSendQueue::start() {
    willTerminate_ = base::NotificationCenter::defaultCenter().addObserver(
        base::kApplicationWillTerminateNotification, [weak = weak_from_this()](const base::Notification&) {
            if (auto queue = std::static_pointer_cast<KCMainSendQueue>(weak.lock())) {
                queue->saveSendQueue();
            }
        });
    // Restored posts are parked first. With a network the hidden ones among them go out at once;
    // visible ones stay parked until retrySend names them.
    restoreFrozenQueueIfNeed();
    if (reachabilityStatus() != 0) {
        addHiddenFromErrorQueueToDispath();
    }
}

// The queue holds its posts and the posts hold this callback, so a strong pointer to the queue
// would keep both alive for ever.
KCBasePost::PostStateChanged KCMainSendQueue::outcomeCallback() {
    return [weak = weak_from_this()](const std::shared_ptr<KCBasePost>& copy) {
        if (auto queue = std::static_pointer_cast<KCMainSendQueue>(weak.lock())) {
            queue->postStateChanged(copy);
        }
    };
}

// --- Queueing and sending ------------------------------------------------------------------------------------

void KCMainSendQueue::addToLinearQueue(const std::shared_ptr<KCBasePost>& post) {
    sequence_.check();
    if (!post) {
        return;
    }
    // The post's id for its file, made before any copy is taken so that every copy carries it.
    post->setFreezable(true);
    post->addBlock(outcomeCallback());
    post->postState()->setError(std::string());
    addSingleDispath(post);
    // Written after addSingleDispath has updated the state and before a send can start, so that
    // the post is already on file while it waits and while it is in flight.
    keepPost(*post);
    dealWithLinearQueue();
}

void KCMainSendQueue::addSingleDispath(const std::shared_ptr<KCBasePost>& post) {
    if (!post) {
        return;
    }
    KCPostState& state = *post->postState();
    // A first-time post without a photo goes ahead of those waiting; photos and retried posts go
    // to the back. With A waiting, the new texts B and C give the order C, B, A. The post in
    // flight is no longer in this list and is not overtaken.
    if (state.isFirstPostAction() && !state.isPhotoPost()) {
        singleDispatch_.insert(singleDispatch_.begin(), post);
    } else {
        singleDispatch_.push_back(post);
    }
    state.setIsFirstPostAction(false);
    state.setIsTryingSend(true);
    if (currentSinglePost_ && isVisible(*currentSinglePost_)) {
        postStatusToStatusBar(Notice::Sending);
        postStatusChangeMessageToGlobal();
    }
}

void KCMainSendQueue::dealWithLinearQueue() {
    sequence_.check();
    // Keeps one post in flight at a time. A call made meanwhile does nothing, because
    // requestCompleted and requestFailed call this again once they have cleared the post.
    if (currentSinglePost_ || singleDispatch_.empty()) {
        return;
    }
    if (reachabilityStatus() == 0) {
        // Each start without a network fails one post, later.
        base::RunLoop::main().performAfterDelay(kNotReachableDelay, [weak = weak_from_this()] {
            if (auto queue = std::static_pointer_cast<KCMainSendQueue>(weak.lock())) {
                queue->notReachableInQueue();
            }
        });
        return;
    }
    std::shared_ptr<KCBasePost> post = singleDispatch_.front();
    currentSinglePost_ = post;
    KCPostState& state = *post->postState();
    if (state.isMultiPhotosPost()) {
        if (auto manager = KCPhotosUploadManager::current()) {
            manager->excutingSendOnePhotoInQueue(state.queueId(), state.photoId());
        }
    }
    singleDispatch_.erase(singleDispatch_.begin());
    state.setError(std::string());
    state.setIsTryingSend(true);
    state.setEPostState(KCPostState::kStateSending);

    // An operation runs once: every send is a fresh copy that shares the outcome callback.
    auto copy = std::dynamic_pointer_cast<KCBasePost>(post->copy());
    if (!copy) {
        base::log(base::LogLevel::Error, "send queue: a post made a copy that is no post");
        currentSinglePost_ = nullptr;
        return;
    }
    if (state.isPhotoPost() || post->isUploadVoiceStatus()) {
        // uidPhoto_ names the post that fCurrentProgress_ belongs to. The progress reads 0.05
        // until the first report of the copy replaces it.
        uidPhoto_ = state.uniqueID();
        fCurrentProgress_.store(0.05);
        copy->onUploadProgressChanged([weak = weak_from_this()](double progress) {
            if (auto queue = std::static_pointer_cast<KCMainSendQueue>(weak.lock())) {
                queue->fCurrentProgress_.store(progress);
                base::NotificationCenter::defaultCenter().post(kMainSendQueuePhotoProgressChanged);
            }
        });
    }
    if (state.isVisible() && !state.isMultiPhotosPost()) {
        postStatusToStatusBar(Notice::Sending);
    }
    postStatusChangeMessageToGlobal();
    // Set before the copy is queued: postStateChanged ignores reports from any other copy, so an
    // outcome that arrived earlier would be lost and the line would stand still.
    currentCopy_ = copy;
    enqueueOperation(copy);
}

void KCMainSendQueue::postStateChanged(const std::shared_ptr<KCBasePost>& copy) {
    sequence_.check();
    // Only the copy being sent speaks for the post in flight; a report that arrives from an older copy (its
    // start, handed over from the engine's worker) is stale.
    if (!copy || copy != currentCopy_) {
        return;
    }
    // The copy's record is its own: a hidden post with a server error is shown from now on.
    KCPostState& sent = *copy->postState();
    switch (sent.ePostState()) {
    case KCPostState::kStateCompleted:
        requestCompleted(sent);
        break;
    case KCPostState::kStateFailed:
        requestFailed(sent);
        break;
    case KCPostState::kStateSending:
        if (currentSinglePost_) {
            currentSinglePost_->postState()->setEPostState(KCPostState::kStateSending);
        }
        break;
    default:
        break;
    }
}

// Completed means that a reply was read, not that the server accepted the post: the copy's error
// code decides. A refused post is counted and parked with its error text unless it was removed in
// flight; an accepted one leaves the queue and its file is deleted.
void KCMainSendQueue::requestCompleted(KCPostState& sent) {
    std::shared_ptr<KCBasePost> post = currentSinglePost_;
    const bool ignored = post && post->postState()->isIgnoreCachePost();
    const bool succeeded = currentCopy_->errorCode() == KCBasePost::kSuccessCode;
    bool kept = false;
    if (!succeeded) {
        if (!sent.isVisible()) {
            // Changed on the copy's record first, because the visibility tests further down read
            // that record.
            sent.setItemType(sent.isPhotoPost() ? KCPostState::kItemPhoto : KCPostState::kItemText);
        }
        if (!ignored) {
            ++errCount_;
            if (post) {
                KCPostState& state = *post->postState();
                // The copy is dropped below, so its item type and error text are carried over to
                // the post that stays in the queue.
                state.setItemType(sent.itemType());
                state.setError(sent.error());
                if (currentCopy_->errorCode() == kNoRetryErrorCode) {
                    state.setIsHiddenRetrySendButton(true);
                }
                kept = fileFailedPost(post, true);
            }
        }
    }
    writeOrDeletePost(post, kept);
    if (sent.isVisible() && !sent.isMultiPhotosPost()) {
        if (succeeded) {
            postStatusToStatusBar(Notice::Succeeded);
        } else if (!ignored) {
            postStatusToStatusBar(Notice::Failed);
        }
    }
    currentSinglePost_ = nullptr;
    currentCopy_ = nullptr;
    if (sent.isVisible()) {
        // Sent after the post has been cleared, so the count leaves it out: with two posts waiting
        // it is 2. requestFailed sends the message before clearing and would report 3.
        postStatusChangeMessageToGlobal();
    }
    dealWithLinearQueue();
}

// Handles a send that brought no usable reply. A visible post is counted and parked for the user
// to retry; a hidden one is parked without being counted, as long as its retry count allows.
void KCMainSendQueue::requestFailed(const KCPostState& sent) {
    std::shared_ptr<KCBasePost> post = currentSinglePost_;
    const bool ignored = post && post->postState()->isIgnoreCachePost();
    bool kept = false;
    // A post the user removed while it was in flight leaves no trace, whatever the failure.
    if (post && !ignored) {
        if (sent.isVisible()) {
            ++errCount_;
            // Empty after a network failure; says why when the reply could not be read.
            post->postState()->setError(sent.error());
            kept = fileFailedPost(post, false);
        } else if (sent.retrySendCount() <= 2) {
            // Parked once; the next network failure drops it.
            KCPostState& state = *post->postState();
            // The test reads the count the copy was sent with: 2 still parks the post and raises
            // its own count by one, while 3 leaves kept false, so the post is dropped and its file
            // deleted.
            state.setRetrySendCount(state.retrySendCount() + 1);
            kept = fileFailedPost(post, false);
        }
    }
    writeOrDeletePost(post, kept);
    if (sent.isVisible() && !sent.isMultiPhotosPost()) {
        postStatusToStatusBar(Notice::Failed);
    }
    // Counted while the failed post is still in flight.
    postStatusChangeMessageToGlobal();
    currentSinglePost_ = nullptr;
    currentCopy_ = nullptr;
    dealWithLinearQueue();
}

// Puts a failed post back to waiting and parks it. The result says whether it was parked, and the
// callers use it to decide about the file. The state is reset even for a post that is then
// refused.
bool KCMainSendQueue::fileFailedPost(const std::shared_ptr<KCBasePost>& post, bool serverError) {
    KCPostState& state = *post->postState();
    state.setEPostState(KCPostState::kStateWaiting);
    state.setIsTryingSend(false);
    state.setIsServerError(serverError);
    if (state.isMultiPhotosPost() || isClosingCall(state)) {
        // The photo upload manager files its photos itself and sends its closing call again on a retry: a copy
        // kept here could go out a second time.
        return false;
    }
    frequentRequest_.push_back(post);
    return true;
}

// Fails the post that is first when the delay ends, which may be another than the one that was
// first when the delay began. It starts no further send, and finds nothing to do when the list has
// been emptied meanwhile.
void KCMainSendQueue::notReachableInQueue() {
    if (singleDispatch_.empty()) {
        return;
    }
    std::shared_ptr<KCBasePost> post = singleDispatch_.front();
    KCPostState& state = *post->postState();
    // Off the list before the manager hears of it: it may queue its next post at once.
    singleDispatch_.erase(singleDispatch_.begin());
    const auto manager = KCPhotosUploadManager::current();
    if (manager && isClosingCall(state)) {
        // The manager's closing call: it keeps its queue interrupted and sends the call again on a retry, so
        // parking it here as well would leave its upload waiting for ever or send the call twice.
        store_.remove(*post);
        manager->sendFeedFailed(state.queueId());
        return;
    }
    if (manager && state.isMultiPhotosPost()) {
        manager->notReachableTheNetworkInQueue(state.queueId(), state.photoId());
    }
    if (fileFailedPost(post, false)) {
        keepPost(*post);
    }
    if (state.isVisible()) {
        ++errCount_;
        postStatusToStatusBar(Notice::Failed);
        postStatusChangeMessageToGlobal();
    }
}

void KCMainSendQueue::retrySend(std::string_view uniqueID) {
    sequence_.check();
    for (auto it = frequentRequest_.begin(); it != frequentRequest_.end(); ++it) {
        // This pointer keeps the post alive after it has been erased from the list. The loop ends
        // right after the erase, which makes the iterator invalid.
        std::shared_ptr<KCBasePost> post = *it;
        if (post->postState()->uniqueID() == uniqueID) {
            post->postState()->setError(std::string());
            addSingleDispath(post);
            frequentRequest_.erase(it);
            keepPost(*post);
            break;
        }
    }
    // Runs even when no parked post has this id, so a retry also sets a resting line going.
    dealWithLinearQueue();
}

void KCMainSendQueue::moveHiddenToWaitingList() {
    sequence_.check();
    // The index stays put after an erase because the next post slides into its place. From hidden
    // H1, visible V, hidden H2, the first step moves H1, V is passed at index 0, and H2 is found
    // at index 1.
    for (size_t index = 0; index < frequentRequest_.size();) {
        std::shared_ptr<KCBasePost> post = frequentRequest_[index];
        if (isVisible(*post)) {
            ++index;
            continue;
        }
        post->postState()->setError(std::string());
        addSingleDispath(post);
        frequentRequest_.erase(frequentRequest_.begin() + static_cast<ptrdiff_t>(index));
        keepPost(*post);
    }
}

void KCMainSendQueue::addHiddenFromErrorQueueToDispath() {
    moveHiddenToWaitingList();
    dealWithLinearQueue();
}

void KCMainSendQueue::mergeFrequentHiddenRequest() {
    // Queues the hidden posts without starting a send; they go out with the next call of
    // dealWithLinearQueue.
    moveHiddenToWaitingList();
}

// --- Removal and listing -------------------------------------------------------------------------------------

void KCMainSendQueue::removePostByIdentifier(std::string_view uniqueID) {
    onMainThread([this, id = std::string(uniqueID)] {
        if (currentSinglePost_ && currentSinglePost_->postState()->uniqueID() == id) {
            // The send is not cancelled. The post stays in flight until its outcome arrives, and
            // the mark then keeps it from being counted as an error or parked again. Its file goes
            // now, so that a restart does not bring it back.
            currentSinglePost_->postState()->setIsIgnoreCachePost(true);
            store_.remove(*currentSinglePost_);
            removeNotify();
            return;
        }
        auto matches = [&id](const std::shared_ptr<KCBasePost>& post) { return post->postState()->uniqueID() == id; };
        if (auto it = std::find_if(singleDispatch_.begin(), singleDispatch_.end(), matches);
            it != singleDispatch_.end()) {
            store_.remove(**it);
            singleDispatch_.erase(it);
            removeNotify();
            return;
        }
        if (auto it = std::find_if(frequentRequest_.begin(), frequentRequest_.end(), matches);
            it != frequentRequest_.end()) {
            store_.remove(**it);
            frequentRequest_.erase(it);
            // No status bar notice here: the sending count it shows does not include parked posts.
            postStatusChangeMessageToGlobal();
        }
    });
}

void KCMainSendQueue::removeNotify() {
    // The sending notice with what is left, or the window hidden when nothing visible is left.
    postStatusToStatusBar(Notice::Sending);
    postStatusChangeMessageToGlobal();
}

void KCMainSendQueue::removeAllPost() {
    sequence_.check();
    if (currentSinglePost_) {
        currentSinglePost_->postState()->setIsIgnoreCachePost(true);
        store_.remove(*currentSinglePost_);
        removeNotify();
    }
    bool waitingChanged = false;
    for (PostList* list : {&singleDispatch_, &frequentRequest_}) {
        // Walked from the back, so that an erase does not shift the posts still to be visited.
        // Hidden posts stay in both lists.
        for (size_t index = list->size(); index-- > 0;) {
            if (isVisible(*(*list)[index])) {
                store_.remove(*(*list)[index]);
                list->erase(list->begin() + static_cast<ptrdiff_t>(index));
                // Parked posts are not part of the count in the global message, so removing them
                // alone does not call for one.
                waitingChanged = waitingChanged || list == &singleDispatch_;
            }
        }
    }
    if (waitingChanged) {
        postStatusChangeMessageToGlobal();
    }
}

// Returns the posts' own state records, not copies, and marks on each whether it may be removed.
// The post in flight enters the list first but has no fixed place: a waiting or parked post with a
// later timestamp is put before it.
std::vector<std::shared_ptr<KCPostState>> KCMainSendQueue::listAllPostOperations() {
    sequence_.check();
    std::vector<std::shared_ptr<KCPostState>> states;
    if (currentSinglePost_ && !currentSinglePost_->postState()->isIgnoreCachePost()) {
        const auto& state = currentSinglePost_->postState();
        state->setCanRemoveFromQueue(false);
        if (state->isVisible() && !state->isMultiPhotosPost()) {
            states.push_back(state);
        }
    }
    for (const PostList* list : {&singleDispatch_, &frequentRequest_}) {
        for (const auto& post : *list) {
            const auto& state = post->postState();
            state->setCanRemoveFromQueue(true);
            if (state->isVisible() && !state->isMultiPhotosPost()) {
                insertByTimestamp(state, &states);
            }
        }
    }
    return states;
}

// Keeps the list newest first: 20 put into 30, 10 lands before the 10, and an equal timestamp goes
// behind the one already there. A post whose id is met on the way is not added again.
void KCMainSendQueue::insertByTimestamp(const std::shared_ptr<KCPostState>& state,
                                        std::vector<std::shared_ptr<KCPostState>>* list) {
    if (!list || !state) {
        return;
    }
    const std::string id = state->uniqueID();
    for (auto it = list->begin(); it != list->end(); ++it) {
        if ((*it)->uniqueID() == id) {
            return;
        }
        if ((*it)->timestamp() < state->timestamp()) {
            list->insert(it, state);
            return;
        }
    }
    list->push_back(state);
}

// Counts parked posts and the photos of multi-photo publishes too, which appearedSendingPostCount
// leaves out. With a text in flight, two such photos waiting and a text parked, all visible, this
// gives 4 and the other 1.
int KCMainSendQueue::appearedPostCount() const {
    int count = currentSinglePost_ && isVisible(*currentSinglePost_) ? 1 : 0;
    for (const PostList* list : {&singleDispatch_, &frequentRequest_}) {
        count += static_cast<int>(
            std::count_if(list->begin(), list->end(), [](const auto& post) { return isVisible(*post); }));
    }
    return count;
}

int KCMainSendQueue::appearedSendingPostCount() const {
    int count = 0;
    if (currentSinglePost_ && isVisible(*currentSinglePost_) && !isMultiPhoto(*currentSinglePost_) &&
        !currentSinglePost_->postState()->isIgnoreCachePost()) {
        count = 1;
    }
    count += static_cast<int>(std::count_if(singleDispatch_.begin(), singleDispatch_.end(),
                                            [](const auto& post) { return isVisible(*post) && !isMultiPhoto(*post); }));
    return count;
}

// Compares the id that the store files a post under, not its uniqueID, because restoring asks
// whether a stored post is already queued.
bool KCMainSendQueue::holdsPost(std::string_view id) const {
    auto matches = [id](const std::shared_ptr<KCBasePost>& post) { return KCSendQueueStore::postId(*post) == id; };
    return (currentSinglePost_ && matches(currentSinglePost_)) ||
           std::any_of(singleDispatch_.begin(), singleDispatch_.end(), matches) ||
           std::any_of(frequentRequest_.begin(), frequentRequest_.end(), matches);
}

// --- Notices -------------------------------------------------------------------------------------------------

void KCMainSendQueue::notifyToStatusBar() {
    postStatusToStatusBar(Notice::HasMore);
}

void KCMainSendQueue::notifyToStatusBarResult() {
    // A result that is still owed waits while a post is in flight, and the sending notice that
    // replaces it may cancel it.
    postStatusToStatusBar(currentSinglePost_ ? Notice::Sending : Notice::OwedResult);
}

void KCMainSendQueue::postStatusToStatusBar(int code) {
    // Codes outside the range are dropped before the cast.
    if (code < 0 || code > static_cast<int>(Notice::OwedResult)) {
        return;
    }
    postStatusToStatusBar(static_cast<Notice>(code));
}

void KCMainSendQueue::showRunResult(bool failed) {
    if (!isApplicationActive()) {
        // While the application is not active the result is remembered instead of shown. The two
        // flags are set as a pair, so a later result replaces an earlier one, and OwedResult shows
        // it when asked.
        isNeedDisplayFailedNotify_ = failed;
        isNeedDisplaySuccessedNotify_ = !failed;
        return;
    }
    callWindow(failed ? kWndError : kWndSuccess, 0);
    isNeedDisplayFailedNotify_ = false;
    isNeedDisplaySuccessedNotify_ = false;
}

void KCMainSendQueue::postStatusToStatusBar(Notice code) {
    switch (code) {
    case Notice::Sending: {
        const int count = appearedSendingPostCount();
        if (count > 0) {
            callWindow(kWndSending, count);
            // A run under way makes the result owed for an earlier one out of date.
            isNeedDisplaySuccessedNotify_ = false;
            isNeedDisplayFailedNotify_ = false;
        } else {
            callWindow(kWndStop, 0);
        }
        break;
    }
    case Notice::Succeeded:
        if (singleDispatch_.empty()) {
            // The result speaks for the whole run: if one post failed and the last one succeeded,
            // errCount_ is 1 and the error is shown.
            showRunResult(errCount_ > 0);
            errCount_ = 0;
        } else if (currentSinglePost_ && isVisible(*currentSinglePost_)) {
            postStatusToStatusBar(Notice::Sending);
            postStatusChangeMessageToGlobal();
        }
        break;
    case Notice::Failed:
        // Shown once, at the end of the run. When two visible posts fail in turn, the first still
        // finds one waiting and shows nothing; the second finds the list empty and errCount_ at 2,
        // and shows a single error.
        if (singleDispatch_.empty() && errCount_ > 0) {
            showRunResult(true);
            errCount_ = 0;
        }
        break;
    case Notice::HasMore:
    case Notice::Auto: {
        const int count = appearedPostCount();
        if (count >= 1) {
            callWindow(code == Notice::HasMore ? kWndHasMore : kWndAuto, count);
        }
        break;
    }
    case Notice::OwedResult:
        if (isNeedDisplayFailedNotify_) {
            callWindow(kWndError, 0);
        } else if (isNeedDisplaySuccessedNotify_) {
            callWindow(kWndSuccess, 0);
        }
        isNeedDisplayFailedNotify_ = false;
        isNeedDisplaySuccessedNotify_ = false;
        break;
    }
}

void KCMainSendQueue::callWindow(int type, int count) {
    base::Dictionary info{{"type", base::Value(int64_t{type})}};
    if (type == kWndSending || type == kWndHasMore || type == kWndAuto) {
        info.set("count", base::Value(int64_t{count}));
    }
    onMainThread([this, info = base::Value(std::move(info))] { notifyWnd(info); });
}

void KCMainSendQueue::notifyWnd(const base::Value& info) {
    auto window = KCSendQueueNotifyWindow::current();
    if (!window) {
        return;
    }
    // A type that carries no count reads as 0 here, and a missing type reads as -1, which matches
    // no case.
    const int count = static_cast<int>(info["count"].asInt64().value_or(0));
    switch (info["type"].asInt64().value_or(-1)) {
    case kWndSending:
        window->sendExcute(count);
        break;
    case kWndSuccess:
        window->sendSuccess();
        break;
    case kWndError:
        window->sendError();
        break;
    case kWndHasMore:
        window->sendQueueHasMore(count);
        break;
    case kWndAuto:
        window->sendAuto(count);
        break;
    case kWndStop:
        window->sendStop();
        break;
    default:
        break;
    }
}

void KCMainSendQueue::postStatusChangeMessageToGlobal() {
    // Counts hidden posts and multi-photo photos as well, but not parked posts, so it can differ
    // from the number in the status bar.
    const int64_t count = static_cast<int64_t>(singleDispatch_.size()) + (currentSinglePost_ ? 1 : 0);
    base::NotificationCenter::defaultCenter().post(kMainSendQueueStatusChanged,
                                                   base::Value(base::Dictionary{{"count", base::Value(count)}}));
}

// --- Freezing and restoring ----------------------------------------------------------------------------------

void KCMainSendQueue::saveSendQueue() {
    sequence_.check();
    // A photo of a multi-photo publish goes back to the photo upload manager, which keeps its own queues.
    auto freeze = [this](const KCBasePost& post, KCSendQueueStore::Slot slot) {
        const KCPostState& state = *post.postState();
        if (isClosingCall(state)) {
            // The manager keeps its queue and makes the closing call again after a retry.
            store_.remove(post);
            if (auto manager = KCPhotosUploadManager::current()) {
                manager->sendFeedFailed(state.queueId());
            }
        } else if (!state.isMultiPhotosPost()) {
            keepPost(post, slot);
        } else if (auto manager = KCPhotosUploadManager::current()) {
            manager->logoutWhenSendingQueue(state.queueId(), state.photoId());
        }
    };
    if (currentSinglePost_ && !currentSinglePost_->postState()->isIgnoreCachePost()) {
        KCPostState& state = *currentSinglePost_->postState();
        // Put back to waiting before the post goes to the store, because the send is cancelled
        // here and has to be made again later.
        state.setIsTryingSend(false);
        state.setEPostState(KCPostState::kStateWaiting);
        if (currentCopy_) {
            currentCopy_->cancel();
        }
        freeze(*currentSinglePost_, KCSendQueueStore::Slot::InFlight);
    }
    for (const auto& post : singleDispatch_) {
        post->postState()->setIsTryingSend(false);
        freeze(*post, KCSendQueueStore::Slot::Queued);
    }
    for (const auto& post : frequentRequest_) {
        keepPost(*post);
    }
    // A removed post still in flight is forgotten; its outcome no longer reaches the queue.
    currentSinglePost_ = nullptr;
    // With no current copy, postStateChanged drops whatever the cancelled copy still reports.
    currentCopy_ = nullptr;
    singleDispatch_.clear();
    frequentRequest_.clear();
    callWindow(kWndStop, 0);
}

// Reads stored posts back as parked ones, so that loading them does not send anything by itself.
void KCMainSendQueue::restoreFrozenQueueIfNeed() {
    sequence_.check();
    for (const KCSendQueueStore::StoredPost& stored : store_.load().posts) {
        KCBasePost& post = *stored.post;
        if (isClosingCall(*post.postState())) {
            // Kept by an earlier version: the manager's retry makes the call, so this copy would be a second.
            store_.remove(post);
            continue;
        }
        post.setFreezable(true);
        // Already queued (a sign-in while the member's posts are loaded): once is enough.
        const bool taken = !holdsPost(KCSendQueueStore::postId(post));
        if (taken) {
            post.postState()->setEPostState(KCPostState::kStateWaiting);
            // A restored post does not pass through addToLinearQueue, so the callback is installed
            // here; without it the queue would not learn how a retry ended.
            post.addBlock(outcomeCallback());
            frequentRequest_.push_back(stored.post);
        }
        store_.settle(stored, taken);
    }
}

fs::path KCMainSendQueue::cacheSendQueueDirectoryName() const {
    return store_.folder();
}

void KCMainSendQueue::keepPost(const KCBasePost& post, KCSendQueueStore::Slot slot) {
    (void)store_.write(post, slot);
}

// Brings the file in line with the outcome: a parked post is written again with its new state, and
// one that succeeded, was removed or was refused by fileFailedPost loses its file, so that it is
// not restored later.
void KCMainSendQueue::writeOrDeletePost(const std::shared_ptr<KCBasePost>& post, bool kept) {
    if (!post) {
        return;
    }
    if (kept) {
        keepPost(*post);
    } else {
        store_.remove(*post);
    }
}
