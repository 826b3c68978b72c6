// The web helper: a process of the client's own that holds GTK and WebKit's UI side for as long as WebKit runs,
// so that the client itself never maps their libraries. It is started with its end of a socket pair as fd 3,
// runs the engine (GtkBackend) and relays the client's calls to it and its pages' events back. It ends when the
// client closes the socket, and at once on a message it cannot read.

#include "platform/web/engine/HelperProtocol.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

using namespace web::engine;

constexpr int kSocket = 3;

std::mutex sendLock;

void send(const wire::Message& message) {
    auto packet = wire::encode(message);
    std::lock_guard guard(sendLock);
    // A message that cannot be sent leaves the client's view of the pages wrong: better none at all.
    const wire::Io io = packet ? wire::send(kSocket, *packet) : wire::Io::Failed;
    if (io != wire::Io::Done) {
        // Said where the client's own output goes, unless the client has gone: its pages only see a crash.
        if (io != wire::Io::Closed) {
            const int error = errno;
            std::fprintf(stderr, "kelvor-web-helper: a message could not be %s (%s); ending\n",
                         packet ? "sent" : "made", std::strerror(error));
        }
        _exit(2);
    }
}

// What the helper keeps of one page; events may come while the page is still being made.
struct PageState {
    uint64_t id = 0;
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
    bool told = false;
    std::unique_ptr<Page> page;

    // The client's view of the running flag follows the page's before anything else it hears of the page.
    void tellRunning() {
        const bool now = running->load();
        if (now != told) {
            told = now;
            send({.type = wire::Type::Running, .page = id, .flag = now});
        }
    }
};

// What the helper keeps while it runs: main's own, kept until the process ends.
class Helper {
public:
    void start(Backend& backend) { backend_ = &backend; }
    void dispatch(wire::Message m);
    // The engine asks the client's page cache; the answer comes back as a CacheAnswer.
    void askCache(CacheRequest request);

private:
    Page* find(uint64_t id);
    void createPage(const wire::Message& m);
    void onPage(uint64_t id, std::function<void(Page&)> call);

    Backend* backend_ = nullptr;
    std::map<uint64_t, std::shared_ptr<PageState>> pages_; // engine thread only
    std::mutex cacheLock_;
    std::map<uint64_t, std::function<void(std::optional<CacheAnswer>)>> cacheRequests_;
    uint64_t nextCacheRequest_ = 1;
};

Page* Helper::find(uint64_t id) {
    const auto found = pages_.find(id);
    return found == pages_.end() ? nullptr : found->second->page.get();
}

void Helper::createPage(const wire::Message& m) {
    auto state = std::make_shared<PageState>();
    state->id = m.page;
    PageSettings settings{.userAgent = m.text, .width = m.x, .height = m.y, .running = state->running};
    state->page = backend_->createPage(settings, [weak = std::weak_ptr<PageState>(state)](PageEvent event) {
        auto state = weak.lock();
        if (!state) {
            return;
        }
        state->tellRunning();
        send({.type = wire::Type::Event, .page = state->id, .event = std::move(event)});
    });
    state->tellRunning();
    pages_[m.page] = std::move(state);
}

// A call on a page, run on the engine's thread.
void Helper::onPage(uint64_t id, std::function<void(Page&)> call) {
    backend_->post([this, id, call = std::move(call)] {
        if (Page* page = find(id)) {
            call(*page);
        }
    });
}

void Helper::dispatch(wire::Message m) {
    using wire::Type;
    Backend& backend = *backend_;
    const uint64_t id = m.page;
    switch (m.type) {
    case Type::CreatePage:
        backend.post([this, m = std::move(m)] { createPage(m); });
        break;
    case Type::DestroyPage:
        backend.post([this, id] { pages_.erase(id); });
        break;
    case Type::BeginLoad:
        onPage(id, [load = m.id](Page& page) { page.beginLoad(load); });
        break;
    case Type::LoadUri:
        onPage(id, [m = std::move(m)](Page& page) { page.loadUri(m.text, m.headers); });
        break;
    case Type::LoadBytes:
        onPage(id, [m = std::move(m)](Page& page) mutable {
            page.loadBytes(std::move(m.text), m.text2, m.text3, m.text4);
        });
        break;
    case Type::Stop:
        onPage(id, [](Page& page) { page.stop(); });
        break;
    case Type::Reload:
        onPage(id, [](Page& page) { page.reload(); });
        break;
    case Type::GoBack:
        onPage(id, [](Page& page) { page.goBack(); });
        break;
    case Type::GoForward:
        onPage(id, [](Page& page) { page.goForward(); });
        break;
    case Type::Evaluate:
        // A page gone meanwhile answers nothing, as a script that threw.
        backend.post([this, id, call = m.id, script = std::move(m.text)] {
            auto found = pages_.find(id);
            if (found == pages_.end()) {
                send({.type = wire::Type::Evaluated, .id = call});
                return;
            }
            found->second->page->evaluate(script, [weak = std::weak_ptr<PageState>(found->second),
                                                   call](std::optional<std::string> value, std::string documentUri) {
                if (auto state = weak.lock()) {
                    state->tellRunning();
                }
                send({.type = wire::Type::Evaluated,
                      .id = call,
                      .flag = value.has_value(),
                      .text = value.value_or(std::string()),
                      .text2 = std::move(documentUri)});
            });
        });
        break;
    case Type::Decide:
        onPage(id, [decision = m.id, allow = m.flag](Page& page) { page.decide(decision, allow); });
        break;
    case Type::Terminate:
        onPage(id, [](Page& page) { page.terminate(); });
        break;
    case Type::Resize:
        onPage(id, [w = m.x, h = m.y](Page& page) { page.resize(w, h); });
        break;
    case Type::Pointer:
        onPage(id, [what = Page::Pointer(m.pointer), x = m.x, y = m.y](Page& page) { page.pointer(what, x, y); });
        break;
    case Type::Key:
        onPage(id, [name = std::move(m.text)](Page& page) { page.key(name); });
        break;
    case Type::CommitText:
        onPage(id, [text = std::move(m.text)](Page& page) { page.commitText(text); });
        break;
    case Type::SetUserAgent:
        onPage(id, [agent = std::move(m.text)](Page& page) { page.setUserAgent(agent); });
        break;
    case Type::TrustAuthority:
        onPage(id, [file = std::move(m.text)](Page& page) { page.trustAuthority(file); });
        break;
    case Type::CacheAnswer: {
        std::function<void(std::optional<CacheAnswer>)> respond;
        {
            std::lock_guard guard(cacheLock_);
            const auto found = cacheRequests_.find(m.id);
            if (found == cacheRequests_.end()) {
                return;
            }
            respond = std::move(found->second);
            cacheRequests_.erase(found);
        }
        if (m.flag) {
            respond(CacheAnswer{std::move(m.text2), std::move(m.text3), std::move(m.body)});
        } else {
            respond(std::nullopt);
        }
        break;
    }
    case Type::Prewarm:
        backend.post([&backend] { backend.prewarm(); });
        break;
    case Type::ClearSiteData:
        backend.post([&backend, call = m.id] {
            backend.clearSiteData([call] { send({.type = wire::Type::SiteDataCleared, .id = call}); });
        });
        break;
    case Type::Sync:
        backend.post([call = m.id] { send({.type = wire::Type::Synced, .id = call}); });
        break;
    default:
        // Start only once, and nothing of the helper's own kind.
        _exit(3);
    }
}

void Helper::askCache(CacheRequest request) {
    uint64_t id = 0;
    {
        std::lock_guard guard(cacheLock_);
        id = nextCacheRequest_++;
        cacheRequests_[id] = std::move(request.respond);
    }
    send({.type = wire::Type::CacheRequest, .id = id, .text = std::move(request.uri)});
}

} // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);
    // WebKit's processes must not hold the client's socket open after this one ends.
    fcntl(kSocket, F_SETFD, FD_CLOEXEC);
    wire::Packet packet;
    if (wire::receive(kSocket, packet) != wire::Io::Done) {
        return 1;
    }
    const auto start = wire::decode(std::move(packet), wire::Reader::Helper);
    if (!start || start->type != wire::Type::Start) {
        return 3;
    }
    // Lives as long as the engine's thread: the process ends with _exit, never by leaving main once it runs.
    Helper helper;
    BackendOptions options{.scale = start->scale, .pageWidth = start->x, .pageHeight = start->y};
    options.extensions = start->text;
    if (start->flag) {
        options.cache = [&helper](CacheRequest request) { helper.askCache(std::move(request)); };
    }
    Backend* backend = kelvorWebBackendCreate(&options);
    if (!backend) {
        return 4;
    }
    helper.start(*backend);
    const std::string error = backend->startError();
    send({.type = wire::Type::Hello, .text = error});
    if (!error.empty()) {
        _exit(0);
    }
    while (true) {
        const wire::Io io = wire::receive(kSocket, packet);
        if (io == wire::Io::Closed) {
            // WebKit's processes end as their connection to this one closes.
            _exit(0);
        }
        if (io != wire::Io::Done) {
            _exit(3);
        }
        auto message = wire::decode(std::move(packet), wire::Reader::Helper);
        if (!message) {
            _exit(3);
        }
        helper.dispatch(std::move(*message));
    }
}
