#pragma once
// What the page plug-in and the native plug-ins do alike when a page or a screen publishes: the sign-in
// check, the favourites, the action codes of the publisher kinds and the full-screen publisher.
//
// Main thread only.

#include "platform/base/Value.h"

#include <memory>
#include <optional>
#include <string>

class KNPublisherViewController;
class KNPublishRequestProto;

struct KNTesPublishing {
    // Whether a member is signed in; otherwise asks for a sign-in.
    static bool signedIn();
    // Site favourites for options with "f_share", favourites otherwise; nothing without a member.
    static void collect(const base::Dictionary& options);
    // The action code of publisher kinds 2, 11 and 12.
    static void countPublisherType(int64_t type);
    // The full-screen publisher with the options, slid up by the application; nothing while one shows or
    // without a member.
    static std::shared_ptr<KNPublisherViewController>
    presentBigPublisher(const base::Value& options, std::weak_ptr<KNPublishRequestProto> requestDelegate,
                        const std::optional<std::string>& defaultText);
};
