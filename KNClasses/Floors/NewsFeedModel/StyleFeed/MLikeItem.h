#pragma once
// The like state of a style-driven feed record. The server writes the count under "like_count " with a
// trailing blank; the plain spelling is not read.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class MLikeItem {
public:
    MLikeItem() = default;
    // initWithDictionary:
    explicit MLikeItem(const base::Value& dictionary) { getProperty(dictionary); }

    // Fills the fields whose keys the dictionary carries; nothing when the value is no dictionary.
    void getProperty(const base::Value& dictionary);
    void toAttr(const base::Value& dictionary) { getProperty(dictionary); }

    const std::optional<std::string>& gid() const { return gid_; }
    void setGid(std::optional<std::string> value) { gid_ = std::move(value); }
    int32_t isLike() const { return isLike_; }
    void setIsLike(int32_t value) { isLike_ = value; }
    int32_t likeCount() const { return likeCount_; }
    void setLikeCount(int32_t value) { likeCount_ = value; }

private:
    std::optional<std::string> gid_;
    int32_t isLike_ = 0;
    int32_t likeCount_ = 0;
};
