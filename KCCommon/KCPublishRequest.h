#pragma once
// What the publisher opens with: the kind of post and what the editor starts with (its info dictionary). The
// publisher reads it and every feature that opens the publisher writes it, so it stands below them all.

#include "platform/base/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

struct KCPublishRequest {
    // What the publisher posts.
    enum Type : int32_t {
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
    static constexpr std::string_view kTypeKey = "publishType";
    // The modal stack's kind that the publisher shows with: slides up to show, down to close.
    static constexpr int kSlideAnimation = 1;

    int32_t publishType = kStatus;
    base::Dictionary info;

    base::Value toValue() const {
        base::Dictionary value = info;
        value.set(std::string(kTypeKey), base::Value(int64_t{publishType}));
        return base::Value(std::move(value));
    }
    static KCPublishRequest fromValue(const base::Value& value) {
        KCPublishRequest request;
        if (!value.isDictionary()) {
            return request;
        }
        request.info = value.asDictionary();
        if (const auto type = value.find(kTypeKey).asInt64()) {
            request.publishType = static_cast<int32_t>(*type);
        }
        request.info.erase(kTypeKey);
        return request;
    }
};
