/*
 * Runs a chat server that speaks an XML stream over TCP. One thread accepts clients, and each
 * connection gets its own thread that reads stanzas, takes the client through the login steps and
 * then serves its messages, queries and read marks. A message is stored in the ledger first and
 * pushed from there to the recipients' open connections. mutex_ guards the connection list, the
 * recorded stanzas and the counters, and is released before stanzas are written or callbacks run.
 * event() wakes waitFor() and calls the observer. bind() has to come before serve(), and stop()
 * undoes both.
 */
#include "server/ChatHost.h"

#include "server/ApiSignature.h"
#include "server/SessionStore.h"
#include "server/chat/ChatHostReplies.h"
#include "server/chat/ChatWorld.h"
#include "server/chat/StanzaReader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace server {

namespace {

constexpr std::string_view kSaslNamespace = "urn:ietf:params:xml:ns:xmpp-sasl";
constexpr std::string_view kChatDomain = "talk.kelvor.com";

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        // send() may take only part of the text, so the loop goes on with the rest. MSG_NOSIGNAL
        // makes a closed peer an error return instead of a SIGPIPE, which would end the process by
        // default.
        const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

// One client's socket and login state, shared by the connection list and the thread that serves
// it. step, claimedUid, challenge and reader belong to that thread alone and need no lock; uid,
// open and background are atomic because other threads read them.
struct ChatHost::Connection {
    enum class Step { Header, Auth, Response, LoggedIn };
    int fd = -1;
    uint64_t id = 0;
    // Stays 0 until the login succeeds, so lookups by member pass over connections that are still
    // logging in.
    std::atomic<uint64_t> uid{0};
    uint64_t claimedUid = 0;
    Step step = Step::Header;
    std::string challenge;
    StanzaReader reader;
    // Pushes arrive from other connections' threads; this lock keeps two stanzas from mixing on
    // the wire.
    std::mutex writeMutex;
    std::atomic<bool> open{true};
    std::atomic<bool> background{false};

    bool write(std::string_view text) {
        std::lock_guard lock(writeMutex);
        return open && writeAll(fd, text);
    }
    // Only the first call shuts the socket down, which wakes a thread waiting on it. The
    // descriptor stays open until stop() closes it, so its number cannot be reused while another
    // thread still holds it. writeMutex is not taken, so a write blocked on a slow client can be
    // ended too.
    void shut() {
        if (open.exchange(false)) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
};

ChatHost::ChatHost(Secrets secrets) : secrets_(std::move(secrets)) {}

ChatHost::~ChatHost() {
    // The threads use this object, so they must be joined before its members go.
    stop();
}

bool ChatHost::start(const std::string& host, int port) {
    return bind(host, port) && serve();
}

bool ChatHost::bind(const std::string& host, int port) {
    // Binding again starts over: whatever was running or bound is stopped first.
    stop();
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        return false;
    }
    // Lets a restarted host take the same port while old connections linger in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // With port 0 the system picks a free port, and the real number is read back here for port().
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // stop() writes to this eventfd and no thread reads it, so it stays readable and wakes the
    // accept thread and every connection thread alike.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    return true;
}

// The socket already listens after bind(), so clients that connect earlier wait in the kernel's
// queue until the accept thread starts.
bool ChatHost::serve() {
    if (listenFd_ < 0) {
        return false;
    }
    // A second call leaves the running accept thread alone and still reports success.
    if (running_.exchange(true)) {
        return true;
    }
    acceptThread_ = ParkedThread("si:chat", [this] { acceptLoop(); });
    return true;
}

void ChatHost::stop() {
    if (!running_.exchange(false)) {
        if (listenFd_ >= 0) { // bound, never served
            ::close(listenFd_);
            ::close(wakeFd_);
            listenFd_ = wakeFd_ = -1;
        }
        return;
    }
    // The order matters. The accept thread ends first, so no connection is added after the sweep
    // below; then the sockets are shut and their threads joined; the descriptors are closed last,
    // when no thread polls or reads them any more.
    const uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(wakeFd_, &one, sizeof one);
    acceptThread_.join();
    std::vector<ParkedThread> threads;
    {
        std::lock_guard lock(mutex_);
        for (auto& c : connections_) {
            c->shut();
        }
        // The threads are taken out and joined without the lock, because a connection thread needs
        // mutex_ for its last event() and would otherwise never finish.
        threads.swap(threads_);
    }
    for (auto& t : threads) {
        t.join();
    }
    {
        std::lock_guard lock(mutex_);
        for (auto& c : connections_) {
            ::close(c->fd);
        }
        connections_.clear();
    }
    ::close(listenFd_);
    ::close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
}

int ChatHost::port() const {
    return port_;
}

bool ChatHost::listening() const {
    return running_;
}

void ChatHost::acceptLoop() {
    while (running_) {
        // Waiting on wakeFd_ as well lets stop() end this loop without a client having to connect.
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) || !running_) {
            if (errno == EINTR && running_) {
                continue;
            }
            return;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Small stanzas go out at once instead of being held back to be sent together with later
        // ones.
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        {
            // Ids count up from 1 in the order of acceptance. The thread's lambda holds its own
            // reference, so the connection lives at least as long as its thread.
            std::lock_guard lock(mutex_);
            connection->id = ++accepted_;
            connections_.push_back(connection);
            threads_.emplace_back("si:chat.conn", [this, connection] { serve(connection); });
        }
        event();
    }
}

void ChatHost::serve(const std::shared_ptr<Connection>& c) {
    char chunk[4096];
    while (running_ && c->open) {
        pollfd fds[2] = {{c->fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // A stalled host looks again now and then for its release; nothing is read meanwhile.
        if (::poll(fds, 2, stalled_ ? 20 : -1) < 0 && errno != EINTR) {
            break;
        }
        if ((fds[1].revents & POLLIN) || !running_) {
            break;
        }
        // A timed-out or interrupted poll leaves revents at 0 and the loop goes round again.
        // Hang-ups and errors go on to recv(), which reports the end.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            continue;
        }
        if (stalled_) {
            // Nothing is consumed, but a connection the client closed still ends.
            char probe;
            // MSG_PEEK leaves the byte in the queue for later. A result of 0 means the client
            // closed its side, while -1 only means that nothing is waiting or the read failed.
            if (::recv(c->fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
                break;
            }
            // Unread bytes keep the client's socket readable, so polling it again would return at
            // once and spin. Only wakeFd_ is watched during this pause.
            pollfd wake{wakeFd_, POLLIN, 0};
            ::poll(&wake, 1, 20);
            continue;
        }
        const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            break;
        }
        std::vector<StanzaReader::Piece> pieces;
        const auto wellFormed = c->reader.read(std::string_view(chunk, static_cast<size_t>(n)), pieces);
        for (const auto& piece : pieces) {
            if (piece.kind == StanzaReader::Piece::Kind::Blanks) {
                // Blanks between stanzas count as a heartbeat only after login.
                if (c->step != Connection::Step::LoggedIn) {
                    continue;
                }
                {
                    std::lock_guard lock(mutex_);
                    // A heartbeat is recorded under an empty name, so received("") finds them.
                    received_.push_back({c->id, c->uid, "", " "});
                }
                if (answerHeartbeats_) {
                    c->write(" ");
                }
                event();
                continue;
            }
            // A closing tag gets a leading slash, so "/stream:stream" is recorded but matches none
            // of the names handle() acts on.
            const std::string name = piece.kind == StanzaReader::Piece::Kind::End ? "/" + piece.name : piece.name;
            handle(*c, name, piece.text, *piece.element);
        }
        // Pieces the reader handed over are dealt with before malformed input ends the connection.
        if (!wellFormed) {
            break;
        }
    }
    c->shut();
    event();
}

void ChatHost::handle(Connection& c, std::string_view name, const std::string& text, const XmlElement& element) {
    {
        // Recorded before it is acted on, whatever the step, so even an ignored element shows up
        // in received(). Until the login succeeds its uid is 0.
        std::lock_guard lock(mutex_);
        received_.push_back({c.id, c.uid, std::string(name), text});
    }
    // The steps only move forward, from Header through Auth and Response to LoggedIn. An element
    // that does not belong to the current step gets no answer.
    switch (c.step) {
    case Connection::Step::Header:
        if (name == "stream:stream") {
            std::string features = "<stream:features><mechanisms xmlns='" + std::string(kSaslNamespace) + "'>";
            {
                std::lock_guard lock(mutex_);
                for (const auto& m : mechanisms_) {
                    features += "<mechanism>" + m + "</mechanism>";
                }
            }
            features += "</mechanisms></stream:features>";
            c.write("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                    "xmlns:stream='http://etherx.jabber.org/streams' id='" +
                    std::to_string(c.id) + "' from='" + std::string(kChatDomain) + "' version='1.0'>" + features);
            c.step = Connection::Step::Auth;
        }
        break;
    case Connection::Step::Auth:
        if (name == "auth" && element.attribute("mechanism") == std::optional<std::string>("SECRET_KEY")) {
            // Text that is not a number gives 0, which the Response step refuses.
            c.claimedUid = std::strtoull(element.text.c_str(), nullptr, 10);
            c.challenge = SessionStore::randomHex(8);
            c.write("<auth xmlns='" + std::string(kSaslNamespace) + "'>" + c.challenge + "</auth>");
            c.step = Connection::Step::Response;
        }
        // A repeated stream header on the same connection is not answered.
        break;
    case Connection::Step::Response:
        if (name == "response") {
            const std::string& digest = element.text;
            bool valid = false;
            if (c.claimedUid != 0 && secrets_) {
                for (const auto& secret : secrets_(c.claimedUid)) {
                    // The client proves its secret with the lowercase hexadecimal MD5 of the
                    // challenge followed by the secret. A member may have several secrets, and one
                    // match is enough.
                    valid = valid || ApiSignature::md5Hex(c.challenge + secret) == digest;
                }
            }
            if (valid) {
                // From here on push() and inBackground() count this connection as the member's.
                c.uid = c.claimedUid;
                c.step = Connection::Step::LoggedIn;
                {
                    std::lock_guard lock(mutex_);
                    loginTypes_.push_back(std::atoi(element.attribute("login_type").value_or("0").c_str()));
                }
                // The counters go in the same write, so the client reads its login and its counters at once.
                c.write("<success xmlns='" + std::string(kSaslNamespace) + "' sid='" + SessionStore::randomHex(8) +
                        "'/>" + ChatHostReplies::counters(ledger_, c.uid));
            } else {
                {
                    std::lock_guard lock(mutex_);
                    ++failedLogins_;
                }
                // The step stays Response and the challenge stays the same, so a further response
                // is judged against it.
                c.write("<failure xmlns='" + std::string(kSaslNamespace) +
                        "'><not-authorized/><text>auth failure</text></failure>");
            }
        }
        break;
    case Connection::Step::LoggedIn:
        if (name == "message") {
            handleMessage(c, text, element);
        } else if (name == "iq") {
            answerQuery(c, text);
        } else if (name == "presence") {
            const auto type = element.attribute("type");
            if (type == std::optional<std::string>("background") || type == std::optional<std::string>("foreground")) {
                // inBackground() reads this flag when a message is delivered; other presence types
                // leave it as it was.
                c.background = *type == "background";
            }
        } else if (name == "ack") {
            const auto type = element.attribute("type");
            if (type == std::optional<std::string>("rr")) {
                const uint64_t partner = std::strtoull(element.attribute("to").value_or("0").c_str(), nullptr, 10);
                // With chat_type "muc" the "to" attribute names a room, otherwise the other member
                // of a one-to-one conversation.
                const bool room = element.attribute("chat_type") == std::optional<std::string>("muc");
                ledger_.markRead(c.uid,
                                 room ? ChatLedger::roomConversation(std::to_string(partner))
                                      : ChatLedger::conversationOf(c.uid, partner),
                                 std::strtoull(element.attribute("msgkey").value_or("0").c_str(), nullptr, 10));
            }
        }
        break;
    }
    event();
}

void ChatHost::closeConnections() {
    std::lock_guard lock(mutex_);
    // The connections stay listed, and their threads wake and end by themselves. The listener goes
    // on accepting.
    for (auto& c : connections_) {
        c->shut();
    }
}

void ChatHost::setStalled(bool stalled) {
    // A thread already waiting without a timeout still obeys, because it looks at the flag again
    // before it reads bytes. New clients are accepted meanwhile.
    stalled_ = stalled;
}

void ChatHost::setOfferedMechanisms(std::vector<std::string> mechanisms) {
    std::lock_guard lock(mutex_);
    mechanisms_ = std::move(mechanisms);
}

void ChatHost::setAnswerHeartbeats(bool answer) {
    answerHeartbeats_ = answer;
}

bool ChatHost::push(uint64_t uid, std::string_view text) {
    // Targets are collected under the lock and written to after it, so a slow client does not hold
    // up users of mutex_. The shared pointers keep them alive in between.
    std::vector<std::shared_ptr<Connection>> targets;
    {
        std::lock_guard lock(mutex_);
        for (auto& c : connections_) {
            if (c->open && c->uid == uid && uid != 0) {
                targets.push_back(c);
            }
        }
    }
    bool written = false;
    for (auto& c : targets) {
        // The write stands first so that an earlier success does not skip the remaining
        // connections. The result is true when at least one write succeeded.
        written = c->write(text) || written;
    }
    return written;
}

std::vector<ChatStanza> ChatHost::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<ChatStanza> ChatHost::received(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::vector<ChatStanza> out;
    std::copy_if(received_.begin(), received_.end(), std::back_inserter(out),
                 [&](const ChatStanza& s) { return s.name == name; });
    return out;
}

uint64_t ChatHost::connectionsAccepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

size_t ChatHost::openConnections() const {
    // Ended connections stay in the list until stop(), so the flag has to be checked.
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(connections_.begin(), connections_.end(), [](const auto& c) { return c->open.load(); }));
}

std::vector<int> ChatHost::loginTypes() const {
    std::lock_guard lock(mutex_);
    return loginTypes_;
}

int ChatHost::failedLogins() const {
    std::lock_guard lock(mutex_);
    return failedLogins_;
}

bool ChatHost::waitFor(const std::function<bool(const ChatHost&)>& predicate, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // The event count is noted before the predicate runs. An event that arrives during the
        // predicate then makes events_ differ from seen, and the wait returns at once instead of
        // missing it. The predicate runs without mutex_, because the getters it calls take that
        // lock themselves. After the deadline it gets one last try.
        uint64_t seen = 0;
        {
            std::lock_guard lock(mutex_);
            seen = events_;
        }
        if (predicate(*this)) {
            return true;
        }
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [&] { return events_ != seen; })) {
            lock.unlock();
            return predicate(*this);
        }
    }
}

void ChatHost::setObserver(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void ChatHost::event() {
    std::function<void()> observer;
    {
        std::lock_guard lock(mutex_);
        ++events_;
        // Called from a copy after the lock is released, so the observer may call the host's own
        // methods, setObserver() included.
        observer = observer_;
    }
    changed_.notify_all();
    if (observer) {
        observer();
    }
}

std::vector<ChatMessage> ChatHost::messages() const {
    std::vector<ChatMessage> out;
    for (const auto& entry : ledger_.entries()) {
        // The world's histories are not members' messages.
        if (!entry.localId.starts_with("seed")) {
            out.push_back({entry.from, entry.stanza, entry.key});
        }
    }
    return out;
}

base::Value ChatHost::keptMessages() const {
    return ledger_.saved();
}

void ChatHost::restoreMessages(const base::Value& saved) {
    ledger_.restore(saved);
}

void ChatHost::roomsChanged() {
    // Carries the current member lists over to the ledger, then runs the messageKept_ callback
    // even though no message was stored.
    for (const auto& room : mucRooms_.rooms()) {
        ledger_.setRoomMembers(room.id, room.members);
    }
    std::function<void()> kept;
    {
        std::lock_guard lock(mutex_);
        kept = messageKept_;
    }
    if (kept) {
        kept();
    }
}

void ChatHost::setGroupMembers(std::string_view groupId, std::vector<uint64_t> members) {
    ledger_.setRoomMembers(groupId, std::move(members));
}

void ChatHost::setMessageKept(std::function<void()> kept) {
    std::lock_guard lock(mutex_);
    messageKept_ = std::move(kept);
}

} // namespace server

namespace server {

void ChatHost::handleMessage(Connection& c, const std::string& text, const XmlElement& element) {
    // Counts down to the message that ends the connection. fetch_sub returns the value before the
    // subtraction, so with 3 the calls see 3, 2 and 1, and the third message is dropped. At 0 the
    // switch is off.
    const int drop = dropAtMessage_.load();
    const bool dropping = drop > 0 && dropAtMessage_.fetch_sub(1) == 1;
    // Dropped here, the message is in neither the ledger nor a reply. With dropAfterStoring_ set
    // it goes to the ledger first, and the connection ends below without an ack or a push.
    if (dropping && !dropAfterStoring_) {
        c.shut();
        return;
    }
    if (refuseMessages_) {
        // A refusal is an ack with key 0 that carries the client's own localid; the message is not
        // stored. Without a richbody there is nothing to refer to, and no reply goes out.
        if (const XmlElement* richbody = element.child("richbody")) {
            c.write("<ack type='sr' msgkey='0' last_msgkey='0' local_id='" +
                    richbody->attribute("localid").value_or("") + "'/>");
        }
        return;
    }
    const double now = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    const auto stored = ledger_.store(c.uid, text, now);
    std::function<void()> kept;
    {
        std::lock_guard lock(mutex_);
        kept = messageKept_;
    }
    // Runs before the ack is written, so a client that has read its ack can count on the callback
    // having finished.
    if (kept) {
        kept();
    }
    if (dropping) {
        c.shut();
        return;
    }
    if (!stored) {
        return;
    }
    if (!stored->entry.localId.empty() && !withholdAcks_) {
        c.write("<ack type='sr' msgkey='" + std::to_string(stored->entry.key) + "' last_msgkey='" +
                std::to_string(stored->entry.last) + "' local_id='" + stored->entry.localId + "'/>");
    }
    // The ack above does not depend on isNew. A client that missed it can send the message again
    // and get it, while the recipients are not sent the message twice.
    if (stored->isNew) {
        const bool oneToOne = !stored->entry.conversation.starts_with("room:");
        for (uint64_t recipient : stored->recipients) {
            // Judged before the stanza goes out, so what the member does on reading it cannot change it.
            const bool background = oneToOne && inBackground(recipient);
            push(recipient, stored->entry.stanza);
            if (background) {
                pushQueue_.post(recipient, PushQueue::chatPayload(c.uid, mucRooms_.person(c.uid).name));
            }
        }
    }
}

bool ChatHost::inBackground(uint64_t uid) const {
    std::lock_guard lock(mutex_);
    // True only when the member has an open connection and all of them are in the background. One
    // in the foreground settles it as false, and a member without a connection gives false too.
    bool any = false;
    for (const auto& c : connections_) {
        if (c->open && c->uid == uid && uid != 0) {
            if (!c->background) {
                return false;
            }
            any = true;
        }
    }
    return any;
}

void ChatHost::answerQuery(Connection& c, const std::string& element) {
    if (!answerQueries_) {
        return;
    }
    // The rooms are asked first, then the block on strangers, then the ledger. The first to give a
    // reply ends the query, and one that none of them answers goes without a reply.
    if (const auto room =
            mucRooms_.answer(c.uid, element, [this](uint64_t uid, const std::string& text) { push(uid, text); })) {
        // A room's messages go to its members as they are now.
        roomsChanged();
        c.write(*room);
        return;
    }
    std::optional<std::string> block;
    {
        // refusingStrangers_ is read under the lock; the reply it leads to is written after the
        // lock is released.
        std::lock_guard lock(mutex_);
        block = ChatHostReplies::strangerBlock(refusingStrangers_, c.uid, element);
    }
    if (block) {
        c.write(*block);
        return;
    }
    if (const auto reply = ChatHostReplies::answer(ledger_, c.uid, element)) {
        c.write(*reply);
    }
}

} // namespace server

namespace server {

void ChatHost::seedWorld(std::string_view imageUrl) {
    // A ledger that already holds entries, stored or restored, is left as it is.
    if (ledger_.entries().empty()) {
        seedChatWorld(ledger_, imageUrl);
    }
}

} // namespace server

namespace server {

bool ChatHost::pushHalfThenClose(uint64_t uid, std::string_view text) {
    std::vector<std::shared_ptr<Connection>> targets;
    {
        std::lock_guard lock(mutex_);
        for (auto& c : connections_) {
            if (c->open && c->uid == uid && uid != 0) {
                targets.push_back(c);
            }
        }
    }
    for (auto& c : targets) {
        // A text of 7 bytes is cut to 3, so the client is left with an unfinished stanza when the
        // connection ends. The result tells whether the member had an open connection, not whether
        // the write succeeded.
        c->write(text.substr(0, text.size() / 2));
        c->shut();
    }
    return !targets.empty();
}

} // namespace server
