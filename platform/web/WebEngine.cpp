#include "platform/web/WebEngine.h"

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/Screen.h"
#include "platform/web/PageLoader.h"
#include "platform/web/engine/HelperBackend.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace web {

namespace {

// Where the build put the helper; KELVOR_WEB_HELPER names another.
std::string helperPath() {
    if (const char* path = std::getenv("KELVOR_WEB_HELPER"); path && *path) {
        return path;
    }
    return CLIENT_WEB_HELPER;
}

std::atomic<bool>& prewarming() {
    static base::NoDestructor<std::atomic<bool>> on{true};
    static const base::ResetRegistry::Registration reset("web::WebEngine prewarming", [] { on->store(true); });
    return *on;
}

std::mutex& userAgentLock() {
    static std::mutex lock;
    return lock;
}

constexpr const char* kDefaultUserAgent = "Mozilla/5.0 (Linux; Mobile)";

std::string& userAgentStorage() {
    static base::NoDestructor<std::string> agent{kDefaultUserAgent};
    static const base::ResetRegistry::Registration reset("web::WebEngine user agent", [] {
        std::lock_guard guard(userAgentLock());
        *agent = kDefaultUserAgent;
    });
    return *agent;
}

// A page's picture, style sheet or script: the page cache first, else the network (which offers the answer to
// the cache), on the main loop like every other load of the client.
void answerFromCache(const engine::CacheRequest& request) {
    net::UrlRequest fetch;
    fetch.url = request.uri;
    fetch.headers.emplace_back("User-Agent", WebEngine::userAgent());
    fetch.maxBodyBytes = net::ReplyCaps::kPicture;
    auto holder = std::make_shared<std::shared_ptr<PageLoader>>();
    auto respond = request.respond;
    // The page shows the file as missing for good: the log says which and why.
    auto missing = [uri = request.uri](const std::string& why) {
        base::log(base::LogLevel::Warning, "a page's file is missing: " + uri + " (" + why + ")");
    };
    *holder = PageLoader::start(
        std::move(fetch),
        {.loaded =
             [holder, respond, missing](PageLoader::Loaded loaded) {
                 if (loaded.response.status >= 400) {
                     missing("status " + std::to_string(loaded.response.status));
                     respond(std::nullopt);
                 } else {
                     respond(engine::CacheAnswer{loaded.mimeType, loaded.textEncodingName, std::move(loaded.data)});
                 }
                 holder->reset();
             },
         .failed =
             [holder, respond, missing](const net::Error& error) {
                 missing(error.domain() + " " + std::to_string(error.code()) + ": " + error.localizedDescription());
                 respond(std::nullopt);
                 holder->reset();
             }});
}

} // namespace

WebEngine& WebEngine::sharedInstance() {
    static base::NoDestructor<WebEngine> engine;
    // The engine's thread and WebKit stay for the process; a test drops a pending end and what the sites kept.
    static base::ResetRegistry::Registration reset("web::WebEngine", [] {
        engine->end_.cancel();
        engine->adoptStarted();
        if (engine->backend_) {
            auto cleared = std::make_shared<std::promise<void>>();
            auto done = cleared->get_future();
            engine->backend_->post(
                [backend = engine->backend_, cleared] { backend->clearSiteData([cleared] { cleared->set_value(); }); });
            done.wait_for(std::chrono::seconds(10));
        }
    });
    return *engine;
}

std::function<engine::Backend*()> WebEngine::starter() const {
    // A page ahead of its view is made as tall as the screen under the status and navigation bars.
    engine::BackendOptions options{.scale = gfx::Screen::scale(),
                                   .pageWidth = gfx::Screen::size().width,
                                   .pageHeight = gfx::Screen::size().height - 64};
    options.extensions = CLIENT_WEB_EXTENSIONS;
    options.cache = [](engine::CacheRequest request) {
        base::RunLoop::main().post([request = std::move(request)] { answerFromCache(request); },
                                   base::RunLoopMode::Common);
    };
    return [options = std::move(options), program = helper_.empty() ? helperPath() : helper_] {
        // Kept for the process: its thread serves every page.
        return engine::startHelperBackend(options, program).release();
    };
}

engine::Backend* WebEngine::backend() {
    base::assertMainThread();
    if (!tried_) {
        tried_ = true;
        took(starter()());
    }
    adoptStarted();
    return backend_;
}

void WebEngine::adoptStarted() {
    if (starting_.valid()) {
        took(starting_.get());
    }
}

void WebEngine::took(engine::Backend* made) {
    backend_ = made;
    if (!backend_->startError().empty()) {
        error_ = backend_->startError();
        // Kept where leak checks see it: its thread still runs.
        static engine::Backend* failed = nullptr;
        failed = std::exchange(backend_, nullptr);
        running_ = false;
    }
    if (!error_.empty()) {
        base::log(base::LogLevel::Error, "web pages cannot be shown: " + error_);
    }
}

std::string WebEngine::startError() {
    backend();
    return error_;
}

void WebEngine::pageOpened() {
    ++pages_;
    running_ = true;
    end_.cancel();
}

void WebEngine::pageClosed() {
    if (pages_ > 0 && --pages_ == 0) {
        scheduleEnd();
    }
}

void WebEngine::setPrewarmingForTesting(bool on) {
    prewarming() = on;
}

void WebEngine::prewarm() {
    if (running_ || !prewarming()) {
        return;
    }
    if (!tried_) {
        // The helper says it runs only once GTK is up in it, most of a second on a busy machine: the screen that
        // asked goes on drawing meanwhile.
        tried_ = true;
        running_ = true;
        starting_ = std::async(std::launch::async, [start = starter(), this] {
            engine::Backend* made = start();
            if (made->startError().empty()) {
                made->post([made] { made->prewarm(); });
            }
            base::RunLoop::main().post([this] { adoptStarted(); }, base::RunLoopMode::Common);
            return made;
        });
    } else {
        if (!backend()) {
            return;
        }
        running_ = true;
        backend_->post([backend = backend_] { backend->prewarm(); });
    }
    if (pages_ == 0) {
        scheduleEnd();
    }
}

void WebEngine::scheduleEnd() {
    end_.cancel();
    end_ = base::RunLoop::main().performAfterDelay(
        kIdleEnd,
        [this] {
            adoptStarted();
            if (pages_ == 0 && backend_) {
                running_ = false;
                backend_->post([backend = backend_] { backend->endWebKit(); });
            }
        },
        base::RunLoopMode::Common);
}

std::vector<int> WebEngine::helperProcesses() {
    return backend_ ? backend_->helperProcesses() : std::vector<int>();
}

std::string WebEngine::userAgent() {
    std::lock_guard guard(userAgentLock());
    return userAgentStorage();
}

void WebEngine::setUserAgent(std::string userAgent) {
    std::lock_guard guard(userAgentLock());
    userAgentStorage() = std::move(userAgent);
}

} // namespace web
