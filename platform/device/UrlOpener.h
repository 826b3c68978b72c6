#pragma once
// The stand-in for handing URLs to other applications. A run registers the schemes some application on the
// device would open ("weixin", "http", ...); http and https always open (the browser). Every question and
// every open is logged ("can <url>", "open <url>"). Thread-safe.

#include "platform/device/StandInLog.h"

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

    static StandInLog& log();
    // Only the browser's schemes again; an empty log.
    static void reset();
};

} // namespace device
