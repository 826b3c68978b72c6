#pragma once
// The signed-in member's conversations: the list newest first (in memory and in the chat database), updated
// from arriving, pulled and sent messages, with the unread counts and their total over the conversations
// whose pushes are on. The session list screen learns of every insertion, move, change and deletion through
// the blocks, called on the service's queue ("KSChatSessionServiceQueue") or on the changing thread with the
// list lock held; it moves to the main thread itself.
//
// A listed session is never changed in place: each change puts a changed copy in its place, so a session
// handed out (to a block, by sessions() or a look-up) may be read on any thread and stays as it was.
//
// It also keeps what the message sync knows of each conversation's keys (KSChatMessageSyncCache), the
// server's counters, the system notice session ("99999999") and the discussion groups' names.

#include "KCCommon/SocketCenter/KSChatSession.h"

#include "core/Persistence/KSPersistenceService.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/TaskBatch.h"

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class KNSnObject;
struct KSPresenceSnSys;

// What the sync learned of one conversation before and after its session exists.
struct KSChatMessageSyncCache {
    int64_t snMaxMsgKey = 0, maxPendingMsgKey = 0, localMaxMsgKey = 0, snCount = 0;
    std::string messageType;
};

inline constexpr std::string_view kChatSessionServiceCreateNotification = "ChatSessionServiceCreateNotification";

class KSChatSessionService : public KSPersistenceService, public std::enable_shared_from_this<KSChatSessionService> {
public:
    using NewSessionBlock = std::function<void(const KSChatSessionPtr& session, size_t index)>;
    using MoveSessionBlock = std::function<void(size_t from, size_t to)>;
    using SessionUpdatedBlock = std::function<void(const KSChatSessionPtr& session, size_t index)>;
    using SessionDeletedBlock = std::function<void(size_t index)>;
    using CountBlock = std::function<void(uint64_t count)>;

    explicit KSChatSessionService(std::shared_ptr<KSPersistenceContext> context);
    // Loads the stored sessions, observes the chat notifications and computes the total. Call once after
    // making the service.
    void start();
    ~KSChatSessionService() override;

    std::vector<KSChatSessionPtr> sessions() const;
    // Runs `work` with the list locked, so no change (and no block call) falls between reading the list and
    // installing the blocks. Install or clear the blocks only inside it.
    void withSessionsLocked(const std::function<void(const std::vector<KSChatSessionPtr>&)>& work) const;
    KSChatSessionPtr getSessionByTargetUserId(std::string_view targetUserId) const;
    std::optional<size_t> indexOfSessions(const KSChatSession& session) const;
    size_t sortIndexOfSession(const KSChatSession& session) const;

    // The sum over the conversations whose push is on or unset.
    uint64_t totalUnreadMessageCount();
    std::optional<std::string> currentChatTargetId() const;
    void setCurrentChatTargetId(std::optional<std::string> targetId);

    // The main entry: the message's conversation takes it, as far as its kind allows. Messages handed over before
    // the service's queue gets to them are applied as one burst, their rows written together at its end.
    void updateSessionWithChatMessage(const KSChatMessagePtr& message, bool isNew);
    void updateSessionWithChatMessageWhenMsgKeyChanged(const KSChatMessage& message);
    // Changes the listed session of the same conversation, stores it and reports it; the changed session, or
    // nothing when the conversation is no longer listed. `block` runs with the list locked: fields only.
    KSChatSessionPtr updateSession(const KSChatSessionPtr& session, const std::function<void(KSChatSession&)>& block);
    void clearUnreadCountOfSession(const KSChatSessionPtr& session);
    void addTotalUnreadMessageCount(int change, const KSChatSessionPtr& session);

    void deleteSession(const KSChatSessionPtr& session);
    void deleteSessionWithTargetUserId(std::string_view targetUserId);
    void deleteSessionForGroupQuit(std::string_view groupId);
    void deleteAllSessions();

    // --- Keys kept for the sync (any thread; the sync's queue in practice)
    int64_t maxMsgKeyOfTargetUserId(const std::string& targetUserId);
    void updateMaxMsgKey(int64_t key, const std::string& targetUserId);
    int64_t maxPendingMsgKeyOfTargetUserId(const std::string& targetUserId);
    void updateMaxPendingMsgKey(int64_t key, const std::string& targetUserId);
    std::string typeOfTargetUserId(const std::string& targetUserId);
    void updateTypeOfTargetUserId(const std::string& type, const std::string& targetUserId);
    void updateQueryLatestMsgkey(const std::string& targetUserId, int64_t key);

    // --- Server counters and the system notice session
    void updateSessionWithSNObject(const KNSnObject& counter);
    void updateSessionWithPresenceSnSys(const KSPresenceSnSys& presence);

    // --- Conversations entered since the last chat login
    void enterDialog(const std::string& targetId, bool isMuc);
    bool hasEnteredDialog(const std::string& targetId, bool isMuc) const;
    void clearCachedEnterDialog();
    // At each chat login: asks the server whether strangers are refused and keeps the answer.
    void getForbidStrangerValue();
    // At the first chat login of the service: the names and members of every group session.
    void synGroupSession();

    // Blocks; see the header comment.
    NewSessionBlock newSessionBlock;
    MoveSessionBlock moveSessionBlock;
    SessionUpdatedBlock sessionUpdatedBlock;
    SessionDeletedBlock sessionDeletedBlock;
    std::function<void()> sessionsCleanedBlock;
    CountBlock totalUnreadMessageCountChangedBlock;

    // For tests: waits until the service's queue and its writes are idle.
    void drain() const {
        queue_.drain();
        writeQueue_.drain();
    }
    const base::DispatchQueue& queue() const { return queue_; }
    // For tests: the queue that writes the sessions' rows.
    base::DispatchQueue& writeQueueForTesting() { return writeQueue_; }

private:
    struct PendingApply {
        KSChatMessagePtr message;
        bool isNew = false;
    };
    using Applies = base::TaskBatch<PendingApply>;
    // Runs the work on the service's queue (at once when already there) while the service lives; messages handed
    // over later go behind it.
    void onQueue(std::function<void(KSChatSessionService&)> work);
    // A burst of messages, applied in order with their rows written together at its end.
    void applyMessages(const std::shared_ptr<Applies::Items>& batch);
    void applyMessage(const KSChatMessagePtr& message, bool isNew);
    // Puts a changed copy of the conversation's listed session in its place; nothing when it is not listed.
    KSChatSessionPtr replaceListed(const std::string& targetUserId, const std::function<void(KSChatSession&)>& change);
    void unreadStep(const KSChatSessionPtr& session, bool isNew);
    void placeSession(const KSChatSessionPtr& session, bool isNew);
    void newLatestMessages(const base::Notification& notification);
    void observeUploadStatus(const std::string& targetUserId, uint64_t messageId);
    void cancelUploadObservation(const std::string& targetId);
    enum class RoomLookup : size_t { Members = 0, Name = 1 };
    // Attempts of one lookup when the room service times out or answers error code 0.
    static constexpr int kRoomLookupAttempts = 3;
    void askForRoom(const KSChatSession& session);
    void sendRoomLookup(RoomLookup lookup, const std::string& roomId);
    void roomLookupAnswered(RoomLookup lookup, const base::Value& result);
    void updateSessionForRoom(const base::Value& result);
    void saveSessionIntoDb(const std::string& targetUserId);
    void writePendingSessions();
    // Forgets the waiting rows of the conversations `which` picks. Called with the list lock held.
    void dropWaitingWrites(const std::function<bool(const std::string& targetUserId)>& which);
    bool isPushOn(const KSChatSession& session) const;
    KSChatMessageSyncCache& cacheFor(const std::string& targetUserId);
    int64_t largerKey(const std::string& targetUserId, int64_t KSChatMessageSyncCache::*kept,
                      int64_t KSChatSession::*listed);
    void postRedDot();

    base::DispatchQueue queue_ = base::DispatchQueue::createSerial("KSChatSessionServiceQueue");
    base::DispatchQueue writeQueue_ = base::DispatchQueue::createSerial("KSChatSessionServiceWrites");
    // Rows waiting for the write queue, the latest listed state of each session: a burst of messages updates a
    // row once, all waiting rows in one transaction, instead of one disk sync per message.
    std::mutex writesMutex_;
    std::vector<KSChatSessionPtr> pendingWrites_;
    // Service queue only: while a burst is applied its rows wait for its end; whether one waits unqueued.
    bool holdWrites_ = false;
    bool writeHeld_ = false;
    Applies applies_;
    // Write queue only: the row key each conversation's first write got, for copies made before it was known.
    std::map<std::string, int32_t> rowKeys_;
    mutable std::recursive_mutex listMutex_;
    std::vector<KSChatSessionPtr> sessions_;
    uint64_t total_ = 0;
    mutable std::mutex stateMutex_;
    std::optional<std::string> currentChatTargetId_;
    std::map<std::string, KSChatMessageSyncCache> keyCache_;
    std::set<std::string> enteredDialogs_;
    // Outstanding member and name lookups by room: the attempts sent so far.
    std::array<std::map<std::string, int>, 2> roomLookups_;
    bool groupsSynchronised_ = false;
    std::map<std::string, base::ObserverToken> uploadObservers_;
    std::vector<base::ObserverToken> tokens_;
};
