#pragma once
// The stand-in for handing URLs to other applications. A run registers the schemes some application on the
// device would open ("weixin", "http", ...); http and https always open (the browser). Every question and
// every open is logged ("can <url>", "open <url>"). Where the host has a desktop, it installs the desktop's
// opener, and web links (http, https, mailto) go there, to the member's browser; other schemes stay with the
// stand-in, so the client's own schemes never leave the process. Thread-safe.

#include "platform/device/StandInLog.h"

#include <functional>
#include <string>
#include <vector>

namespace device {

class UrlOpener {
public:
    static void registerScheme(const std::string& scheme);
    static bool canOpen(const std::string& url);
    // True (and logged as opened) when some application takes the URL.
    static bool open(const std::string& url);
    // URLs that were opened, in order.
    static std::vector<std::string> opened();

    // The desktop's opener for web links; an empty function goes back to keeping them in the log only.
    static void setSystemOpener(std::function<void(const std::string& url)> opener);
    // Whether a URL is a web link that the desktop's browser takes.
    static bool isWebLink(const std::string& url);

    static StandInLog& log();
    // Only the browser's schemes again; an empty log; no desktop opener.
    static void reset();
};

} // namespace device
