#pragma once
// Publishing's face: the publisher, which other features open over everything to post a status, photos or a
// blog.
//
// Main thread only.

#include "KNClasses/Shell/KSAppDelegate.h"
#include "KNClasses/Shell/Main/KNRoute.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct PublishingRoutes {
    // What the publisher posts.
    enum PublishType : int32_t {
        kStatus = 0,
        kPhoto = 1,
        kCheckIn = 2,
        kPlaceReview = 3,
        kShare = 5,
        kForward = 6,
        kFriendRequest = 7,
        kBlog = 8,
        kMessageBoard = 10,
        kWantToGo = 11,
        kPlaceRecommend = 12,
        kLink = 13,
        kMiniSite = 14,
    };
    static constexpr std::string_view kPublishTypeKey = "publishType";

    // The kind of post and what the editor starts with (the publisher's info dictionary).
    struct Publisher {
        int32_t publishType = kStatus;
        base::Dictionary info;

        base::Value toValue() const {
            base::Dictionary value = info;
            value.set(std::string(kPublishTypeKey), base::Value(int64_t{publishType}));
            return base::Value(std::move(value));
        }
        static Publisher fromValue(const base::Value& value) {
            Publisher publisher;
            if (!value.isDictionary()) {
                return publisher;
            }
            publisher.info = value.asDictionary();
            if (const auto type = value.find(kPublishTypeKey).asInt64()) {
                publisher.publishType = static_cast<int32_t>(*type);
            }
            publisher.info.erase(kPublishTypeKey);
            return publisher;
        }
    };
    static constexpr KNRoute<Publisher> kPublisher{"publisher"};
    // The modal stack's kind that the publisher shows with: slides up to show, down to close.
    static constexpr int kSlideAnimation = 1;

    // Over everything, sliding up; nothing without an application delegate or while the publisher is not
    // registered.
    static void present(const Publisher& publisher) {
        const auto app = KSAppDelegate::shared();
        if (!app) {
            return;
        }
        if (const auto screen = kPublisher.make(publisher)) {
            app->presentModelViewController(screen, kSlideAnimation);
        }
    }

    // The media information of a photo publisher for photos the device's own picker chose, as the photo picker
    // hands its choice over (the info's "KNPublisherViewControllerInfoMediaProperty").
    static base::Value pickedPhotos(const std::vector<base::Bytes>& photos);

    static std::vector<std::string_view> names() { return {kPublisher.name}; }
};
