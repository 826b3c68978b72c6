#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "KCCommon/SocketCenter/Socket/KNNewProtocolDispatchCenterStanza.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocketLoginHelper.h"
#include "KCCommon/SocketCenter/Socket/KSNetRequestObject.h"

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/WeakCallback.h"

namespace {

struct Instance {
    std::mutex mutex;
    std::shared_ptr<KSAsycSocket> socket;
};

Instance& instance() {
    static base::NoDestructor<Instance> shared;
    static const base::ResetRegistry::Registration reset("KSAsycSocket", [] { KSAsycSocket::resetForTesting(); });
    return *shared;
}

bool isChatStanza(const std::string& name) {
    return name == "message" || name == "iq" || name == "presence" || name == "ack";
}

// The start tag of the stream's root as text, declarations first, so that the dictionary path opens the same
// document.
std::string startTag(const KSXMLNode& root) {
    std::string xml = root.XMLString();
    // XMLString of a childless element ends with "/>"; the stream stays open.
    if (xml.size() >= 2 && xml.compare(xml.size() - 2, 2, "/>") == 0) {
        xml.replace(xml.size() - 2, 2, ">");
    }
    return xml;
}

} // namespace

// Receives the socket's and the stream parser's events for the socket without keeping it alive.
struct KSAsycSocket::Events : KSTcpSocketDelegate, KSXMLStreamParserDelegate {
    std::weak_ptr<KSAsycSocket> owner;

    template <class F> void with(F&& f) {
        if (auto socket = owner.lock()) {
            f(*socket);
        }
    }
    void socketDidConnect(const std::string&, uint16_t) override {
        with([](KSAsycSocket& s) {
            s.didConnect();
            s.notifyObserver();
        });
    }
    void socketDidRead(const base::Bytes& data, long) override {
        with([&](KSAsycSocket& s) {
            s.didRead(data);
            s.notifyObserver();
        });
    }
    void socketDidWrite(long tag) override {
        with([&](KSAsycSocket& s) {
            s.didWrite(tag);
            s.notifyObserver();
        });
    }
    void socketDidDisconnect(const std::optional<std::string>& error) override {
        with([&](KSAsycSocket& s) {
            s.didDisconnect(error);
            ++s.disconnections_;
            s.notifyObserver();
        });
    }
    void xmlStreamDidOpen(const KSXMLNodePtr& root) override {
        with([&](KSAsycSocket& s) {
            s.delegateSequence_.check();
            s.streamRootName_ = root->name();
            s.streamEnded_ = false;
            s.xmlParser_->parserData(startTag(*root));
        });
    }
    void xmlStreamDidReadElement(const KSXMLNodePtr& element) override {
        with([&](KSAsycSocket& s) { s.routeElement(element); });
    }
    void xmlStreamDidClose() override {
        with([](KSAsycSocket& s) {
            s.delegateSequence_.check();
            s.xmlParser_->parserData("</" + s.streamRootName_ + ">");
        });
    }
    void xmlStreamDidFail(const std::string& message) override {
        with([&](KSAsycSocket& s) { s.streamBroke(message); });
    }
};

std::shared_ptr<KSAsycSocket> KSAsycSocket::sharedInstance() {
    auto& shared = instance();
    {
        std::lock_guard lock(shared.mutex);
        if (shared.socket) {
            return shared.socket;
        }
    }
    auto socket = std::make_shared<KSAsycSocket>(Token());
    socket->events_->owner = socket;
    std::lock_guard lock(shared.mutex);
    if (!shared.socket) {
        shared.socket = socket;
    }
    return shared.socket;
}

void KSAsycSocket::resetForTesting() {
    std::shared_ptr<KSAsycSocket> socket;
    {
        auto& shared = instance();
        std::lock_guard lock(shared.mutex);
        socket = std::move(shared.socket);
    }
    if (socket) {
        socket->fullDead_ = true;
        socket->beatHartTimer_.stop();
        socket->socket_->disconnect();
        socket->delegateQueue_.drain();
    }
}

KSAsycSocket::KSAsycSocket(Token)
    : delegateQueue_(base::DispatchQueue::createSerial("delegateQueue")), events_(std::make_shared<Events>()),
      socket_(KSTcpSocket::create(events_, delegateQueue_)), xmlParser_(std::make_unique<KSLibXMLParser>()) {
    xmlParser_->setHandlers({
        [this](const base::Value& d) { routeDictionary(d); },
        [this] {
            // The server closed its stream: start over after a short pause, unless the connection has ended
            // meanwhile and its own reconnection is already under way (a second start would drop that one).
            base::postWeakAfter(delegateQueue_, 0.5, this,
                                [ended = reconnectionsScheduled_](KSAsycSocket& self) {
                                    if (self.reconnectionsScheduled_ == ended) {
                                        self.restartOwnersSession();
                                    }
                                });
        },
        [this](const std::string& message) { streamBroke(message); },
    });
    makeStreamParser();
}

KSAsycSocket::~KSAsycSocket() = default;

void KSAsycSocket::makeStreamParser() {
    if (xmlToNodeParser_) {
        xmlToNodeParser_->detachDelegate();
    }
    xmlToNodeParser_ = std::make_unique<KSXMLStreamParser>(events_);
}

void KSAsycSocket::connect(const std::string& host, uint16_t port) {
    heartBeatCount_ = 0;
    if (!socket_->connectToHost(host, port, kConnectTimeout)) {
        base::log(base::LogLevel::Warning, "chat socket: no host to connect to");
    }
}

bool KSAsycSocket::send(const std::string& text, long tag) {
    socket_->writeData(base::Bytes(text.begin(), text.end()), kWriteTimeout, tag);
    return socket_->isConnected();
}

void KSAsycSocket::sendRequestWithObject(const KSNetRequestObject& request) {
    const std::string text = request.messageToSend().value_or("");
    if (request.msgID() != 0 && request.sendResultRuleType() == KSNetRequestObject::kSentWhenWritten) {
        send(text, static_cast<long>(request.msgID()));
    } else {
        send(text, 0);
    }
}

void KSAsycSocket::closeRSSocket() {
    socket_->disconnect();
    heartBeatCount_ = 0;
}

bool KSAsycSocket::isConnected() const {
    return socket_->isConnected();
}

bool KSAsycSocket::isLogined() const {
    const auto helper = loginHelper();
    return helper && helper->isLogined();
}

std::shared_ptr<KSAsycSocketLoginHelper> KSAsycSocket::loginHelper() const {
    const auto owner = manager();
    return owner ? owner->loginHelper() : nullptr;
}

void KSAsycSocket::restartOwnersSession() {
    if (const auto owner = manager()) {
        owner->restartSession();
    }
}

void KSAsycSocket::reConnect() {
    heartBeatCount_ = 0;
    if (!socket_->isConnected()) {
        if (auto m = manager()) {
            m->forceRestartSession();
        }
    }
}

void KSAsycSocket::startBeatHeart() {
    stopBeatHeart();
    base::mainQueue().async([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->beatHartTimer_.start(kHeartbeatInterval, true, [weak] {
                if (auto s = weak.lock()) {
                    s->socketBeatHeartFun();
                }
            });
        }
    });
}

void KSAsycSocket::stopBeatHeart() {
    base::postWeak(base::mainQueue(), this, [](KSAsycSocket& self) { self.beatHartTimer_.stop(); });
}

void KSAsycSocket::socketBeatHeartFun() {
    base::assertMainThread();
    if (heartBeatCount_.load() < kMaxUnansweredHeartbeats) {
        if (socket_->isConnected() && isLogined()) {
            // Counted before it is written: the answer may arrive, and set the count back, before send returns.
            ++heartBeatCount_;
            send(" ", 0);
        }
        return;
    }
    reConnect();
    heartBeatCount_ = 0;
}

void KSAsycSocket::mockResponse(const std::string& text) {
    base::postWeak(delegateQueue_, this, [text](KSAsycSocket& self) {
        // The chat core hands its notices back on its own queue: one of a connection that has ended would start a
        // document of its own in the fresh parser and break the next connection's stream. It goes with its
        // connection.
        if (self.streamEnded_) {
            base::log(base::LogLevel::Debug, "chat: a notice of an ended connection is dropped");
            return;
        }
        self.xmlParser_->parserData(text);
    });
}

void KSAsycSocket::mockResponseXmlParser(const std::string& text) {
    base::postWeak(delegateQueue_, this, [text](KSAsycSocket& self) {
        if (auto root = KSXMLNode::parseDocument(text)) {
            StanzaHandler handler;
            {
                std::lock_guard lock(self.mutex_);
                handler = self.stanzaHandler_;
            }
            if (handler) {
                handler(root);
            }
        }
    });
}

void KSAsycSocket::setStanzaHandler(StanzaHandler handler) {
    std::lock_guard lock(mutex_);
    stanzaHandler_ = std::move(handler);
}

void KSAsycSocket::setEventObserver(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    eventObserver_ = std::move(observer);
}

void KSAsycSocket::notifyObserver() {
    std::function<void()> observer;
    {
        std::lock_guard lock(mutex_);
        observer = eventObserver_;
    }
    if (observer) {
        observer();
    }
}

void KSAsycSocket::setDictionaryHandler(DictionaryHandler handler) {
    std::lock_guard lock(mutex_);
    dictionaryHandler_ = std::move(handler);
}

std::shared_ptr<KVBOSHManager> KSAsycSocket::manager() const {
    std::lock_guard lock(mutex_);
    return manager_.lock();
}

void KSAsycSocket::setManager(const std::shared_ptr<KVBOSHManager>& manager) {
    {
        std::lock_guard lock(mutex_);
        if (manager_.lock() == manager) {
            return;
        }
        manager_ = manager;
    }
    if (manager && manager->loginHelper()) {
        manager->loginHelper()->setLoginStep(0);
        manager->loginHelper()->setSocketObject(weak_from_this());
    }
}

void KSAsycSocket::didConnect() {
    delegateSequence_.check();
    // A new connection starts sound, even when mocked text broke the stream while there was none.
    streamBroken_ = false;
    socket_->readData(kReadTimeout, 0);
    if (const auto helper = loginHelper()) {
        helper->startLoginProcess();
    }
}

void KSAsycSocket::didRead(const base::Bytes& data) {
    // Bytes alone do not make a chat server (a login portal answers too): only its stream header does.
    delegateSequence_.check();
    heartBeatCount_ = 0;
    if (!data.empty()) {
        xmlToNodeParser_->parseData(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    socket_->readData(kReadTimeout, 0);
}

void KSAsycSocket::didWrite(long tag) {
    if (tag == 0) {
        return;
    }
    base::mainQueue().async([owner = std::weak_ptr<KVBOSHManager>(manager()), tag] {
        if (const auto manager = owner.lock()) {
            manager->removeFromSendDataStore(base::Dictionary{{"msgID", static_cast<int64_t>(tag)}});
        }
    });
}

void KSAsycSocket::streamBroke(const std::string& message) {
    delegateSequence_.check();
    base::log(base::LogLevel::Warning, "chat stream is not well-formed: " + message);
    if (streamBroken_) {
        return;
    }
    // The connection ends as a failed one; its disconnection schedules the one reconnection.
    streamBroken_ = true;
    socket_->disconnect();
}

void KSAsycSocket::didDisconnect(const std::optional<std::string>& error) {
    delegateSequence_.check();
    // Whichever way this connection ended (our disconnect, or the peer's close or a failed write first), its
    // broken stream makes it a failed one, once.
    const bool broken = std::exchange(streamBroken_, false);
    stopBeatHeart();
    const auto helper = loginHelper();
    if (helper) {
        helper->setLoginStep(0);
    }
    xmlParser_->resetXmlParser();
    makeStreamParser();
    streamRootName_.clear();
    streamEnded_ = true;
    if ((error || broken) && !fullDead_.load()) {
        if (helper) {
            // The reconnection below is the one next attempt: the login's guard would add one every 10 s.
            helper->connectionFailed();
        }
        // A server that refuses, drops or garbles every connection is not hammered: the pause doubles each time.
        const int failures = failedConnections_++;
        const double pause = std::min(kReconnectPause * std::pow(2.0, std::min(failures, 30)), kMaxReconnectPause);
        ++reconnectionsScheduled_;
        base::postWeakAfter(delegateQueue_, pause, this, [](KSAsycSocket& self) {
            // Closed for good meanwhile (signed out): it stays closed.
            if (!self.fullDead_.load()) {
                self.reConnect();
            }
        });
    }
}

void KSAsycSocket::routeElement(const KSXMLNodePtr& element) {
    delegateSequence_.check();
    const auto helper = loginHelper();
    const bool logging = helper && helper->isLogining();
    if (!logging) {
        // Whatever road it takes, a stanza after the login ends the chat home's "receiving".
        KNNewProtocolDispatchCenterStanza::sharedInstance().didReceiveStanza();
    }
    if (logging || !isChatStanza(element->name())) {
        xmlParser_->parserData(element->XMLString());
        return;
    }
    StanzaHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = stanzaHandler_;
    }
    if (handler) {
        handler(element);
    }
}

void KSAsycSocket::routeDictionary(const base::Value& dictionary) {
    delegateSequence_.check();
    const auto helper = loginHelper();
    if (helper && helper->isLogining()) {
        helper->loginProcessDic(dictionary);
        return;
    }
    DictionaryHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = dictionaryHandler_;
    }
    if (handler) {
        handler(dictionary);
    }
}
