#pragma once
// --open-url: the host plays the calling application. Its answer schemes are installed (the first sign-on
// form answers at "km<app_id>", the second at its "url_scheme"), and the URL reaches the running client as the
// open-URL event, as when the member switches to the client from that application.
//
// Main thread; the event is posted to the main run loop, so it arrives once the client has launched.

#include <string>

struct OpenUrlHost {
    static constexpr const char* kCallerBundleId = "com.example.caller";
    static void playCallingApplication(const std::string& url);
};
