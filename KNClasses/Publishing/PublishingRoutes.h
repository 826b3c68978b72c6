#pragma once
// Publishing's face: the publisher, which other features open over everything to post a status, photos or a
// blog.
//
// Main thread only.

#include "KCCommon/KCPublishRequest.h"

#include "KNClasses/Floors/Main/KNRoute.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include <string_view>
#include <vector>

struct PublishingRoutes {
    // What the publisher posts.
    using PublishType = KCPublishRequest::Type;
    using enum KCPublishRequest::Type;
    static constexpr std::string_view kPublishTypeKey = KCPublishRequest::kTypeKey;

    // The kind of post and what the editor starts with (the publisher's info dictionary).
    using Publisher = KCPublishRequest;
    static constexpr KNRoute<Publisher> kPublisher{"publisher"};
    // The modal stack's kind that the publisher shows with: slides up to show, down to close.
    static constexpr int kSlideAnimation = KCPublishRequest::kSlideAnimation;

    // Over everything, sliding up; nothing without an application delegate or while the publisher is not
    // registered.
    static void present(const Publisher& publisher) {
        const auto app = KSAppDelegate::sharedInstance();
        if (!app) {
            return;
        }
        if (const auto screen = kPublisher.make(publisher)) {
            app->presentModelViewController(screen, kSlideAnimation);
        }
    }

    static std::vector<std::string_view> names() { return {kPublisher.name}; }
};
