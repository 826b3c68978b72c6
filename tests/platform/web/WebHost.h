#pragma once
// The stand-in web host of the web view's tests: a loopback listener with a few pages, a redirect, a 404, a
// request that stalls until the host goes, and a record of what reached it.

#include "server/HttpListener.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace webtest {

class WebHost {
public:
    WebHost();
    ~WebHost();

    std::string url(const std::string& path) const;
    // Requests that reached the path so far, and the User-Agent of the last one.
    int requests(const std::string& path) const;
    std::string lastUserAgent() const;
    // Pages the test adds: path -> HTML.
    void setPage(const std::string& path, const std::string& html);
    // A path that redirects (302) to the location, which may be on another host.
    void setRedirect(const std::string& path, const std::string& location);
    // The bodies of the form posts that reached the path, in order; each is answered with a page saying "收到".
    std::vector<std::string> posts(const std::string& path) const;
    // Closes the port: connections are refused until the host goes.
    void refuseConnections() { listener_.pause(); }

private:
    void routes(httplib::Server& server);
    void seen(const httplib::Request& request);

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::map<std::string, int> requests_;
    std::map<std::string, std::string> pages_;
    std::map<std::string, std::string> redirects_;
    std::map<std::string, std::vector<std::string>> posts_;
    std::string lastUserAgent_;
    server::HttpListener listener_;
};

} // namespace webtest
