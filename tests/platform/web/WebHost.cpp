/*
 * Serves canned pages over loopback HTTP to the web view tests and keeps a record of what was
 * asked. The listener's handlers and the test's own calls share the maps and flags under mutex_.
 * Each handler first passes its request to seen(), which counts it and wakes the main loop, then
 * answers from the fixed routes or the maps. A stalled request waits on released_ until the
 * destructor lets it go.
 */
#include "tests/platform/web/WebHost.h"

#include "platform/base/RunLoop.h"

#include <gtest/gtest.h>

namespace webtest {

WebHost::WebHost()
    : listener_(
          "web", [this](httplib::Server& server) { routes(server); }, 4) {
    // The pages are filled in before the listener starts, so no handler can run yet and the lock
    // is not needed here.
    pages_["/page"] = "<html><head><title>First page</title>"
                      "<script>var order = ['inline'];</script>"
                      "<script src=\"script.js\"></script>"
                      "<script>order.push('after');</script></head>"
                      "<body><h1>Welcome</h1><p>Hello <b>world</b></p><a href=\"/second\">Second</a></body></html>";
    pages_["/second"] = "<html><head><title>Second page</title></head><body><p>Number two</p></body></html>";
    pages_["/script.js"] = "order.push('external');";
    // Port 0 lets the system pick a free port; url() reads the chosen one, so it is of use only
    // after this.
    EXPECT_TRUE(listener_.start("127.0.0.1", 0));
}

WebHost::~WebHost() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Stalled handlers are let go before the listener stops, so that none still waits on released_
    // then.
    released_.notify_all();
    listener_.stop();
}

std::string WebHost::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + path;
}

int WebHost::requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto found = requests_.find(path);
    return found == requests_.end() ? 0 : found->second;
}

std::string WebHost::lastUserAgent() const {
    std::lock_guard lock(mutex_);
    return lastUserAgent_;
}

void WebHost::setPage(const std::string& path, const std::string& html) {
    std::lock_guard lock(mutex_);
    pages_[path] = html;
}

std::vector<std::string> WebHost::posts(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto found = posts_.find(path);
    return found == posts_.end() ? std::vector<std::string>() : found->second;
}

void WebHost::setRedirect(const std::string& path, const std::string& location) {
    std::lock_guard lock(mutex_);
    redirects_[path] = location;
}

// Takes mutex_ itself, and the mutex is not recursive: a handler must call this before it locks.
void WebHost::seen(const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    ++requests_[request.path];
    lastUserAgent_ = request.get_header_value("User-Agent");
    // Tests wait on the main loop for what reaches the host.
    base::RunLoop::main().wakeUp();
}

void WebHost::routes(httplib::Server& server) {
    server.Get("/redirect", [this](const httplib::Request& request, httplib::Response& response) {
        seen(request);
        response.set_redirect("/second");
    });
    // The wait gives up mutex_ while it sleeps, so other requests and the test's getters go on
    // meanwhile.
    server.Get("/stall", [this](const httplib::Request& request, httplib::Response& response) {
        seen(request);
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return stopping_; });
        response.set_content("late", "text/plain");
    });
    server.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        seen(request);
        {
            std::lock_guard lock(mutex_);
            posts_[request.path].push_back(request.body);
        }
        response.set_content("<html><head><title>收到</title></head><body><p>收到</p></body></html>",
                             "text/html; charset=utf-8");
    });
    // Handlers are tried in the order they were added, so this catch-all comes last: a page set
    // for /redirect or /stall is not served. A redirect wins over a page of the same path.
    server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        seen(request);
        std::lock_guard lock(mutex_);
        if (const auto redirect = redirects_.find(request.path); redirect != redirects_.end()) {
            response.set_redirect(redirect->second);
            return;
        }
        auto found = pages_.find(request.path);
        if (found == pages_.end()) {
            response.status = 404;
            response.set_content("<html><head><title>Not Found</title></head><body>No such page</body></html>",
                                 "text/html; charset=utf-8");
            return;
        }
        const char* type = request.path.ends_with(".js")    ? "application/javascript"
                           : request.path.ends_with(".css") ? "text/css"
                                                            : "text/html; charset=utf-8";
        response.set_content(found->second, type);
    });
}

} // namespace webtest
