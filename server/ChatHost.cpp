#include "server/ChatHost.h"

#include "server/ApiSignature.h"
#include "server/SessionStore.h"
#include "server/chat/ChatHostReplies.h"
#include "server/chat/ChatWorld.h"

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
#include <variant>

namespace server {

namespace {

constexpr std::string_view kSaslNamespace = "urn:ietf:params:xml:ns:xmpp-sasl";
constexpr std::string_view kChatDomain = "talk.kelvor.com";

enum class Scan { Incomplete, Garbage };

// End of the tag that starts at `from` ('<'), outside quoted values; npos when incomplete.
size_t tagEnd(std::string_view text, size_t from) {
    char quote = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string tagName(std::string_view element) {
    size_t i = 1;
    while (i < element.size() && element[i] != ' ' && element[i] != '>' && element[i] != '/' && element[i] != '\r' &&
           element[i] != '\n' && element[i] != '\t') {
        ++i;
    }
    return std::string(element.substr(1, i - 1));
}

// Length of the first top-level piece of the stream (an element, the stream's start or end tag, a declaration
// or a comment), or why there is none yet.
std::variant<size_t, Scan> nextPiece(std::string_view text) {
    if (text.empty() || text[0] != '<') {
        return Scan::Garbage;
    }
    if (text.size() < 2) {
        return Scan::Incomplete;
    }
    auto endOf = [&](std::string_view terminator) -> std::variant<size_t, Scan> {
        const size_t at = text.find(terminator);
        if (at == std::string_view::npos) {
            return Scan::Incomplete;
        }
        return at + terminator.size();
    };
    if (text[1] == '?') {
        return endOf("?>");
    }
    if (text.substr(0, 4) == "<!--") {
        return endOf("-->");
    }
    const std::string name = tagName(text);
    if (name.empty() && text.size() > 1) {
        return Scan::Garbage;
    }
    if (name == "stream:stream" || name == "/stream:stream") {
        const size_t end = tagEnd(text, 0);
        if (end == std::string_view::npos) {
            return Scan::Incomplete;
        }
        return end + 1;
    }
    int depth = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('<', i);
        if (open == std::string_view::npos) {
            return Scan::Incomplete;
        }
        const size_t end = tagEnd(text, open);
        if (end == std::string_view::npos) {
            return Scan::Incomplete;
        }
        const char kind = open + 1 < text.size() ? text[open + 1] : 0;
        if (kind == '/') {
            --depth;
        } else if (kind != '?' && kind != '!' && text[end - 1] != '/') {
            ++depth;
        }
        i = end + 1;
        if (depth <= 0) {
            return i;
        }
    }
    return Scan::Incomplete;
}

std::optional<std::string> attribute(std::string_view element, std::string_view key) {
    const size_t end = tagEnd(element, 0);
    const std::string_view tag = element.substr(0, end == std::string_view::npos ? element.size() : end);
    for (size_t at = tag.find(key); at != std::string_view::npos; at = tag.find(key, at + 1)) {
        if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\n' && tag[at - 1] != '\r')) {
            continue;
        }
        size_t i = at + key.size();
        if (i + 1 >= tag.size() || tag[i] != '=') {
            continue;
        }
        const char quote = tag[i + 1];
        if (quote != '\'' && quote != '"') {
            continue;
        }
        const size_t close = tag.find(quote, i + 2);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        return std::string(tag.substr(i + 2, close - i - 2));
    }
    return std::nullopt;
}

// The text between the element's start tag and its end tag.
std::string innerText(std::string_view element) {
    const size_t start = tagEnd(element, 0);
    const size_t end = element.rfind('<');
    if (start == std::string_view::npos || end == std::string_view::npos || end <= start) {
        return {};
    }
    return std::string(element.substr(start + 1, end - start - 1));
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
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

struct ChatHost::Connection {
    enum class Step { Header, Auth, Response, LoggedIn };
    int fd = -1;
    uint64_t id = 0;
    std::atomic<uint64_t> uid{0};
    uint64_t claimedUid = 0;
    Step step = Step::Header;
    std::string challenge;
    std::string buffer;
    std::mutex writeMutex;
    std::atomic<bool> open{true};

    bool write(std::string_view text) {
        std::lock_guard lock(writeMutex);
        return open && writeAll(fd, text);
    }
    void shut() {
        if (open.exchange(false)) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
};

ChatHost::ChatHost(Secrets secrets) : secrets_(std::move(secrets)) {}

ChatHost::~ChatHost() {
    stop();
}

bool ChatHost::start(const std::string& host, int port) {
    stop();
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        return false;
    }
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
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    running_ = true;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void ChatHost::stop() {
    if (!running_.exchange(false)) {
        return;
    }
    const uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(wakeFd_, &one, sizeof one);
    acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        for (auto& c : connections_) {
            c->shut();
        }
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
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        {
            std::lock_guard lock(mutex_);
            connection->id = ++accepted_;
            connections_.push_back(connection);
            threads_.emplace_back([this, connection] { serve(connection); });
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
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            continue;
        }
        if (stalled_) {
            // Nothing is consumed, but a connection the client closed still ends.
            char probe;
            if (::recv(c->fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
                break;
            }
            pollfd wake{wakeFd_, POLLIN, 0};
            ::poll(&wake, 1, 20);
            continue;
        }
        const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            break;
        }
        c->buffer.append(chunk, static_cast<size_t>(n));
        bool garbage = false;
        while (!c->buffer.empty()) {
            const size_t blanks = c->buffer.find_first_not_of(" \r\n\t");
            if (blanks != 0) {
                const bool heartbeat = c->step == Connection::Step::LoggedIn;
                c->buffer.erase(0, blanks == std::string::npos ? c->buffer.size() : blanks);
                if (heartbeat) {
                    {
                        std::lock_guard lock(mutex_);
                        received_.push_back({c->id, c->uid, "", " "});
                    }
                    if (answerHeartbeats_) {
                        c->write(" ");
                    }
                    event();
                }
                continue;
            }
            auto piece = nextPiece(c->buffer);
            if (std::holds_alternative<Scan>(piece)) {
                garbage = std::get<Scan>(piece) == Scan::Garbage;
                break;
            }
            const std::string element = c->buffer.substr(0, std::get<size_t>(piece));
            c->buffer.erase(0, element.size());
            const std::string name = tagName(element);
            if (name.empty() || name[0] == '?' || name[0] == '!') {
                continue;
            }
            handle(*c, name, element);
        }
        if (garbage) {
            break;
        }
    }
    c->shut();
    event();
}

void ChatHost::handle(Connection& c, std::string_view name, const std::string& element) {
    {
        std::lock_guard lock(mutex_);
        received_.push_back({c.id, c.uid, std::string(name), element});
    }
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
        if (name == "auth" && attribute(element, "mechanism") == std::optional<std::string>("SECRET_KEY")) {
            try {
                c.claimedUid = std::stoull(innerText(element));
            } catch (...) {
                c.claimedUid = 0;
            }
            c.challenge = SessionStore::randomHex(8);
            c.write("<auth xmlns='" + std::string(kSaslNamespace) + "'>" + c.challenge + "</auth>");
            c.step = Connection::Step::Response;
        }
        // A repeated stream header on the same connection is not answered.
        break;
    case Connection::Step::Response:
        if (name == "response") {
            const std::string digest = innerText(element);
            bool valid = false;
            if (c.claimedUid != 0 && secrets_) {
                for (const auto& secret : secrets_(c.claimedUid)) {
                    valid = valid || ApiSignature::md5Hex(c.challenge + secret) == digest;
                }
            }
            if (valid) {
                c.uid = c.claimedUid;
                c.step = Connection::Step::LoggedIn;
                {
                    std::lock_guard lock(mutex_);
                    loginTypes_.push_back(std::atoi(attribute(element, "login_type").value_or("0").c_str()));
                }
                // The counters go in the same write, so the client reads its login and its counters at once.
                c.write("<success xmlns='" + std::string(kSaslNamespace) + "' sid='" + SessionStore::randomHex(8) +
                        "'/>" + ChatHostReplies::counters(ledger_, c.uid));
            } else {
                {
                    std::lock_guard lock(mutex_);
                    ++failedLogins_;
                }
                c.write("<failure xmlns='" + std::string(kSaslNamespace) +
                        "'><not-authorized/><text>auth failure</text></failure>");
            }
        }
        break;
    case Connection::Step::LoggedIn:
        if (name == "message") {
            handleMessage(c, element);
        } else if (name == "iq") {
            answerQuery(c, element);
        } else if (name == "ack") {
            const auto type = attribute(element, "type");
            if (type == std::optional<std::string>("rr")) {
                const uint64_t partner = std::strtoull(attribute(element, "to").value_or("0").c_str(), nullptr, 10);
                const bool room = attribute(element, "chat_type") == std::optional<std::string>("muc");
                ledger_.markRead(c.uid,
                                 room ? ChatLedger::roomConversation(std::to_string(partner))
                                      : ChatLedger::conversationOf(c.uid, partner),
                                 std::strtoull(attribute(element, "msgkey").value_or("0").c_str(), nullptr, 10));
            }
        }
        break;
    }
    event();
}

void ChatHost::closeConnections() {
    std::lock_guard lock(mutex_);
    for (auto& c : connections_) {
        c->shut();
    }
}

void ChatHost::setStalled(bool stalled) {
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

void ChatHost::setMessageKept(std::function<void()> kept) {
    std::lock_guard lock(mutex_);
    messageKept_ = std::move(kept);
}

} // namespace server

namespace server {

void ChatHost::handleMessage(Connection& c, const std::string& element) {
    const int drop = dropAtMessage_.load();
    const bool dropping = drop > 0 && dropAtMessage_.fetch_sub(1) == 1;
    if (dropping && !dropAfterStoring_) {
        c.shut();
        return;
    }
    if (refuseMessages_) {
        if (const size_t richbody = element.find("<richbody"); richbody != std::string::npos) {
            c.write("<ack type='sr' msgkey='0' last_msgkey='0' local_id='" +
                    attribute(element.substr(richbody), "localid").value_or("") + "'/>");
        }
        return;
    }
    const double now = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    const auto stored = ledger_.store(c.uid, element, now);
    std::function<void()> kept;
    {
        std::lock_guard lock(mutex_);
        kept = messageKept_;
    }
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
    if (stored->isNew) {
        for (uint64_t recipient : stored->recipients) {
            push(recipient, stored->entry.stanza);
        }
    }
}

void ChatHost::answerQuery(Connection& c, const std::string& element) {
    if (!answerQueries_) {
        return;
    }
    if (const auto room =
            mucRooms_.answer(c.uid, element, [this](uint64_t uid, const std::string& text) { push(uid, text); })) {
        c.write(*room);
        return;
    }
    if (const auto reply = ChatHostReplies::answer(ledger_, c.uid, element)) {
        c.write(*reply);
    }
}

} // namespace server

namespace server {

void ChatHost::seedWorld(std::string_view imageUrl) {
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
        c->write(text.substr(0, text.size() / 2));
        c->shut();
    }
    return !targets.empty();
}

} // namespace server
