#include "platform/web/WebEngine.h"

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/SharedLibrary.h"
#include "platform/gfx/Screen.h"

#include <cstdlib>

namespace web {

namespace {

// Where the build put the module; KELVOR_WEB_MODULE names another.
std::string modulePath() {
    if (const char* path = std::getenv("KELVOR_WEB_MODULE"); path && *path) {
        return path;
    }
    return CLIENT_WEB_MODULE;
}

} // namespace

WebEngine& WebEngine::shared() {
    static base::NoDestructor<WebEngine> engine;
    // The engine's thread and WebKit stay for the process; a test only drops a pending end.
    static base::ResetRegistry::Registration reset("web::WebEngine", [] { engine->end_.cancel(); });
    return *engine;
}

engine::Backend* WebEngine::backend() {
    base::assertMainThread();
    if (!tried_) {
        tried_ = true;
        using Create = engine::Backend*(const engine::BackendOptions*);
        auto library = base::SharedLibrary::open(modulePath(), "libwebkit2gtk-4.1-0");
        Create* create = nullptr;
        if (!library) {
            error_ = library.error();
        } else if (!library->bind(create, "kelvorWebBackendCreate")) {
            error_ = modulePath() + " is not the web engine";
        } else {
            const engine::BackendOptions options{.scale = gfx::Screen::scale()};
            backend_ = create(&options);
            if (backend_ && !backend_->startError().empty()) {
                error_ = backend_->startError();
                backend_ = nullptr; // kept, never deleted: its thread may still be winding down
            }
        }
        if (!error_.empty()) {
            base::log(base::LogLevel::Error, "web pages cannot be shown: " + error_);
        }
    }
    return backend_;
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

void WebEngine::prewarm() {
    if (running_ || !backend()) {
        return;
    }
    running_ = true;
    backend_->post([backend = backend_] { backend->prewarm(); });
    if (pages_ == 0) {
        scheduleEnd();
    }
}

void WebEngine::scheduleEnd() {
    end_.cancel();
    end_ = base::RunLoop::main().performAfterDelay(
        kIdleEnd,
        [this] {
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

} // namespace web
