#pragma once
// The chat stream of the stand-in: a plain TCP listener on 127.0.0.1 that speaks the client's stream. A
// connection sends the stream header; the host opens its own stream and offers its mechanisms; the client
// names "SECRET_KEY" and its member id; the host sends a challenge; the client answers with the MD5 of the
// challenge followed by the member's secret, which the host checks against the live sessions. Success carries
// a session id; anything else gets "auth failure" and the connection stays open, unanswered.
//
// Once logged in, a blank (heartbeat) is answered with a blank, and every stanza is kept for the test. A
// message whose richbody has a localid is acknowledged ("sr" ack with a new message key) and passed on to the
// addressee's connections; iq and ack stanzas are only kept. A presence of type "background" or "foreground"
// marks the connection; a one-to-one message to a member whose every connection is in the background is also
// posted to the push queue, as the push service would carry it to the phone.
//
// Test switches: push raw text to a member's connections, close every connection, stall (read and answer
// nothing), the mechanisms offered, heartbeat answers on or off. Every event calls the observer, so a test
// waiting on its run loop can be woken.
//
// Stanzas are read with libxml2 (StanzaReader), so a client's malformed XML ends its connection here as it
// would on the network.

#include "server/ParkedThread.h"
#include "server/chat/ChatLedger.h"
#include "server/chat/MucRooms.h"
#include "server/chat/PushQueue.h"

#include "platform/base/Value.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct XmlElement;

// A message the host kept: its sender, its text as received and the message key it was given.
struct ChatMessage {
    uint64_t from = 0;
    std::string text;
    uint64_t msgKey = 0;
};

struct ChatStanza {
    uint64_t connection = 0; // 1 for the first connection the host accepted
    uint64_t uid = 0;        // the member logged in on it, 0 before the login
    std::string name;        // the element's name ("stream:stream" for the header, "" for a heartbeat)
    std::string text;        // as received
};

class ChatHost {
public:
    // The secret keys of the member's live sessions.
    using Secrets = std::function<std::vector<std::string>(uint64_t uid)>;

    explicit ChatHost(Secrets secrets);
    ~ChatHost();
    ChatHost(const ChatHost&) = delete;
    ChatHost& operator=(const ChatHost&) = delete;

    // port 0: a free port. False when it cannot be bound.
    bool start(const std::string& host, int port);
    // start() in two steps: bind() listens, and connections wait in the port's queue until serve() takes them.
    bool bind(const std::string& host, int port);
    bool serve();
    void stop();
    int port() const;
    bool listening() const;

    // Closes every open connection (the client sees the server close it).
    void closeConnections();
    // Stalled: reads and answers nothing (connections stay open) until released.
    void setStalled(bool stalled);
    void setOfferedMechanisms(std::vector<std::string> mechanisms);
    void setAnswerHeartbeats(bool answer);
    // Writes the text to every logged-in connection of the member; false when there is none.
    bool push(uint64_t uid, std::string_view text);
    // Writes the first half of the text to the member's connections, then closes them.
    bool pushHalfThenClose(uint64_t uid, std::string_view text);

    std::vector<ChatStanza> received() const;
    // Received stanzas of one name.
    std::vector<ChatStanza> received(std::string_view name) const;
    uint64_t connectionsAccepted() const;
    size_t openConnections() const;
    // Successful logins, and the login types they named.
    std::vector<int> loginTypes() const;
    int failedLogins() const;
    // Blocks until the predicate holds over the host (checked after every event) or the time passes.
    bool waitFor(const std::function<bool(const ChatHost&)>& predicate,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Called on the host's threads after every event (connection, stanza, close).
    void setObserver(std::function<void()> observer);

    // The messages of logged-in members, oldest first; kept with the server's state together with the
    // message keys, which go on rising after a restart.
    std::vector<ChatMessage> messages() const;
    base::Value keptMessages() const;
    void restoreMessages(const base::Value& saved);
    // Called on the host's threads after a message is kept and before it is acknowledged, and after a room
    // changed.
    void setMessageKept(std::function<void()> kept);
    // The rooms' members were changed or restored: messages to a room reach its members from now on.
    void roomsChanged();
    // A location group's members as they are now: its messages reach them from now on.
    void setGroupMembers(std::string_view groupId, std::vector<uint64_t> members);

    // The kept conversations (keys chained per conversation), the world's histories among them.
    ChatLedger& ledger() { return ledger_; }
    // The discussion groups made through the host.
    MucRooms& mucRooms() { return mucRooms_; }
    // Pushes for members whose chat presence is in the background.
    PushQueue& pushQueue() { return pushQueue_; }
    // Logged in on at least one connection, each of them in the background.
    bool inBackground(uint64_t uid) const;
    // The world's histories, unless kept state brought messages already.
    void seedWorld(std::string_view imageUrl);
    // Switches of the message road: refuse messages (acknowledged with keys 0, not kept); close the
    // connection at the n-th message from now, before or after keeping it; keep acknowledgements back; leave
    // queries unanswered.
    void setRefuseMessages(bool refuse) { refuseMessages_ = refuse; }
    void dropConnectionAtMessage(int n, bool afterStoring) {
        dropAtMessage_ = n;
        dropAfterStoring_ = afterStoring;
    }
    void setWithholdAcks(bool withhold) { withholdAcks_ = withhold; }
    void setAnswerQueries(bool answer) { answerQueries_ = answer; }

    struct Connection;

private:
    void acceptLoop();
    void serve(const std::shared_ptr<Connection>& connection);
    void handle(Connection& connection, std::string_view name, const std::string& text, const XmlElement& element);
    void handleMessage(Connection& connection, const std::string& text, const XmlElement& element);
    void answerQuery(Connection& connection, const std::string& element);

    void event();

    const Secrets secrets_;
    MucRooms mucRooms_;
    PushQueue pushQueue_;
    int listenFd_ = -1;
    int wakeFd_ = -1; // eventfd: ends poll() in every thread on stop
    int port_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> answerHeartbeats_{true};
    ParkedThread acceptThread_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Connection>> connections_;
    std::vector<ParkedThread> threads_;
    std::vector<ChatStanza> received_;
    std::vector<std::string> mechanisms_{"SECRET_KEY", "MAS_SECRET_KEY"};
    std::vector<int> loginTypes_;
    int failedLogins_ = 0;
    uint64_t accepted_ = 0;
    std::function<void()> observer_;
    std::function<void()> messageKept_;
    ChatLedger ledger_;
    // Members who refuse strangers' messages (the chat settings' switch), guarded by mutex_.
    std::map<uint64_t, bool> refusingStrangers_;
    std::atomic<bool> refuseMessages_{false};
    std::atomic<int> dropAtMessage_{0};
    std::atomic<bool> dropAfterStoring_{false};
    std::atomic<bool> withholdAcks_{false};
    std::atomic<bool> answerQueries_{true};
    uint64_t events_ = 0;
};

} // namespace server
