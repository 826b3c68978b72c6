#pragma once
// The one TCP connection of the process to the chat server. It connects where the control centre says,
// writes what the login helper and the control centre hand it, feeds every received byte to the stream
// parser, keeps the logged-in connection alive with a 30 s heartbeat, and starts a reconnection when the
// connection drops with an error (unless the control centre closed it for good: fullDead).
//
// Received elements take one of two roads: while logging in, and for anything that is not a chat stanza
// (message, iq, presence, ack), their text goes to the dictionary parser, whose dictionaries reach the login
// helper or the dictionary handler; chat stanzas go to the stanza handler as trees. Both handlers are
// installed by the layers above.
//
// The socket reaches its owner (the control centre) only through KVBOSHManager, which the owner sets before
// it connects: the owner's login helper runs the login, and the owner restarts the session and settles the
// messages written. Without an owner nothing logs in and nothing restarts.
//
// Neither bytes nor a stream header make a live server: only an accepted login starts the reconnection pauses
// over, and a stream that is not well-formed ends the connection as a failed one, so that a login portal or
// another service on the port, or one that breaks off after its header, is tried again after the same doubling
// pauses as a refused connection.
//
// Socket events, parsing and the reconnection pause run on the serial queue "delegateQueue"; the heartbeat
// timer lives on the main run loop.

#include "KCCommon/SocketCenter/Socket/KSLibXMLParser.h"
#include "KCCommon/SocketCenter/Socket/KSTcpSocket.h"
#include "KCCommon/SocketCenter/Socket/KSXMLStreamParser.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"
#include "platform/base/Value.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class KSAsycSocketLoginHelper;
class KSNetRequestObject;

// The socket's owner: it restarts the session when the socket finds it dead, runs the login on each new
// connection and settles the messages that the socket has written.
class KVBOSHManager {
public:
    virtual ~KVBOSHManager() = default;
    // A new session even when the connection was closed for good.
    virtual void forceRestartSession() = 0;
    // A new session unless the connection was closed for good.
    virtual void restartSession() = 0;
    // The login the socket drives on each connection and asks whether it is done.
    virtual const std::shared_ptr<KSAsycSocketLoginHelper>& loginHelper() const = 0;
    // Main thread: the message whose id was the write tag ({"msgID": id}) has been written.
    virtual void removeFromSendDataStore(const base::Value& info) = 0;
};

class KSAsycSocket : public std::enable_shared_from_this<KSAsycSocket> {
    struct Token {
        explicit Token() = default;
    };

public:
    static constexpr double kConnectTimeout = 60.0;
    static constexpr double kReadTimeout = 45.0;
    static constexpr double kWriteTimeout = 60.0;
    static constexpr double kHeartbeatInterval = 30.0;
    static constexpr int kMaxUnansweredHeartbeats = 3;
    static constexpr double kReconnectPause = 0.002;
    // Connections that fail in a row wait twice as long each time, up to this.
    static constexpr double kMaxReconnectPause = 60.0;

    using StanzaHandler = std::function<void(const KSXMLNodePtr& stanza)>;
    using DictionaryHandler = std::function<void(const base::Value& dictionary)>;

    static std::shared_ptr<KSAsycSocket> sharedInstance();
    // Closes the connection, stops the heartbeat and forgets the instance. Main thread.
    static void resetForTesting();

    explicit KSAsycSocket(Token);
    ~KSAsycSocket();

    void connect(const std::string& host, uint16_t port);
    bool send(const std::string& text, long tag = 0);
    void sendRequestWithObject(const KSNetRequestObject& request);
    void closeRSSocket();
    bool isConnected() const;
    bool isLogined() const;

    void reConnect();
    // The chat server accepted the member's login: a chat server is there, and the next failure starts the
    // reconnection pauses over.
    void didLogIn() { failedConnections_ = 0; }
    void startBeatHeart();
    void stopBeatHeart();
    // Main thread: one heartbeat tick.
    void socketBeatHeartFun();

    // Text as if it continued the received stream on the dictionary path.
    void mockResponse(const std::string& text);
    // One complete document whose root element goes to the stanza handler.
    void mockResponseXmlParser(const std::string& text);

    // Chat stanzas (the stanza core installs itself here); dictionaries of a finished login.
    void setStanzaHandler(StanzaHandler handler);
    void setDictionaryHandler(DictionaryHandler handler);

    std::shared_ptr<KVBOSHManager> manager() const;
    // The owner; a new one resets the login it brings to its first step and hands it this socket.
    void setManager(const std::shared_ptr<KVBOSHManager>& manager);
    bool fullDead() const { return fullDead_.load(); }
    void setFullDead(bool value) { fullDead_ = value; }
    int heartBeatCount() const { return heartBeatCount_.load(); }
    // Main thread.
    bool isBeatHeartRunning() const { return beatHartTimer_.isValid(); }
    const base::DispatchQueue& delegateQueue() const { return delegateQueue_; }
    // Disconnections handled so far, and an observer called after each socket event has been handled (on the
    // delegate queue), so that a caller knows when the reconnection pause has begun.
    int disconnectionsHandled() const { return disconnections_.load(); }
    void setEventObserver(std::function<void()> observer);

    struct Events;

private:
    friend struct Events;
    void didConnect();
    void didRead(const base::Bytes& data);
    void didWrite(long tag);
    void didDisconnect(const std::optional<std::string>& error);
    // The received stream is not well-formed: the connection ends and counts as a failed one.
    void streamBroke(const std::string& message);
    void makeStreamParser();
    void routeElement(const KSXMLNodePtr& element);
    void routeDictionary(const base::Value& dictionary);
    void notifyObserver();
    // The owner's login, or nullptr without an owner.
    std::shared_ptr<KSAsycSocketLoginHelper> loginHelper() const;
    void restartOwnersSession();

    base::DispatchQueue delegateQueue_;
    std::shared_ptr<Events> events_;
    std::shared_ptr<KSTcpSocket> socket_;
    // Delegate queue only.
    base::SequenceChecker delegateSequence_;
    std::unique_ptr<KSLibXMLParser> xmlParser_;
    std::unique_ptr<KSXMLStreamParser> xmlToNodeParser_;
    std::string streamRootName_;
    bool streamBroken_ = false; // this connection's stream broke; its disconnection is still to come
    bool streamEnded_ = false;  // a connection ended, and the next one's stream has not opened yet

    mutable std::mutex mutex_; // handlers and manager
    StanzaHandler stanzaHandler_;
    DictionaryHandler dictionaryHandler_;
    std::weak_ptr<KVBOSHManager> manager_;
    std::function<void()> eventObserver_;
    std::atomic<int> disconnections_{0};
    std::atomic<int> failedConnections_{0};
    int reconnectionsScheduled_ = 0; // delegate queue only

    base::Timer beatHartTimer_; // main thread
    std::atomic<bool> fullDead_{false};
    std::atomic<int> heartBeatCount_{0};
};
