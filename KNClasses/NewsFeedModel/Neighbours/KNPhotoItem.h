/*
 * Holds one photo as plain values that the constructor fills from a dictionary and that callers
 * can then only read. The getters for text return references into the object, so they must not
 * outlive it.
 */
#pragma once
// One photo as the photos API sends it: its pictures and large size, ids, and its owner.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class KNPhotoItem {
public:
    // initWithDictionary:
    explicit KNPhotoItem(const base::Value& dictionary);

    const std::optional<std::string>& imgMain() const { return imgMain_; }
    const std::optional<std::string>& imgLarge() const { return imgLarge_; }
    double imgLargeWidth() const { return imgLargeWidth_; }
    double imgLargeHeight() const { return imgLargeHeight_; }
    int64_t pid() const { return pid_; }
    int64_t userId() const { return userId_; }
    int64_t albumId() const { return albumId_; }
    const std::string& userName() const { return userName_; }
    const std::string& head_url() const { return headUrl_; }

private:
    // No value means the dictionary had no string under the key, which differs from an empty
    // string.
    std::optional<std::string> imgMain_;
    std::optional<std::string> imgLarge_;
    // 0 when no number was sent, so check it before dividing by it.
    double imgLargeWidth_ = 0;
    double imgLargeHeight_ = 0;
    int64_t pid_ = 0;
    int64_t userId_ = 0;
    int64_t albumId_ = 0;
    std::string userName_;
    std::string headUrl_;
};
