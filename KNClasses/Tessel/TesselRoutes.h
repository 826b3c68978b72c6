#pragma once
// The hybrid pages' face: the blog page, which feeds and homes open on a blog or a collected one.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNRoute.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TesselRoutes {
    // A member's blog post: whose it is, the feed type it came as, and whether it was opened as a collection.
    struct Blog {
        int64_t blogId = 0;
        int64_t userId = 0;
        std::string userName;
        int64_t type = 0;
        bool isCollection = false;

        base::Value toValue() const {
            return base::Value(base::Dictionary{{"blogId", base::Value(blogId)},
                                                {"userId", base::Value(userId)},
                                                {"userName", base::Value(userName)},
                                                {"type", base::Value(type)},
                                                {"isCollection", base::Value(isCollection)}});
        }
        static Blog fromValue(const base::Value& value) {
            return {value.find("blogId").asInt64().value_or(0), value.find("userId").asInt64().value_or(-1),
                    std::string(value.find("userName").asString().value_or("")),
                    value.find("type").asInt64().value_or(0), value.find("isCollection").asBool().value_or(false)};
        }
    };
    static constexpr KNRoute<Blog> kBlog{"blogPage"};

    static std::vector<std::string_view> names() { return {kBlog.name}; }
};
