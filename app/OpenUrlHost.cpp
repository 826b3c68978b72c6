/*
 * Registers the answer schemes that the URL's own parameters name, then posts the URL to the main
 * queue for the application.
 */
#include "app/OpenUrlHost.h"

#include "platform/base/DispatchQueue.h"
#include "platform/device/UrlOpener.h"
#include "platform/ui/Application.h"

#include <string_view>

void OpenUrlHost::playCallingApplication(const std::string& url) {
    for (std::string_view key : {"app_id=", "url_scheme="}) {
        const size_t at = url.find(key);
        if (at == std::string::npos || (at > 0 && url[at - 1] != '&' && url[at - 1] != '?' && url[at - 1] != ';')) {
            continue;
        }
        const size_t start = at + key.size();
        // Without a following separator the length runs past the end and substr takes the rest.
        // "?app_id=12&x=1" gives "12", registered as "km12".
        const std::string value = url.substr(start, url.find_first_of("&;", start) - start);
        if (!value.empty()) {
            device::UrlOpener::registerScheme(key == "app_id=" ? "km" + value : value);
        }
    }
    base::mainQueue().async([url] { ui::Application::sharedInstance().receiveOpenURL(url, kCallerBundleId); });
}
