/*
 * Holds what a feed record says about something shared: the ids of source and owner, texts, a link
 * and a video number. The dictionary constructor and toAttr both go through getProperty, so there
 * is one place that maps keys to members. The setters overwrite single members afterwards.
 */
#pragma once
// One shared object of a style-driven feed record.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class MShareItem {
public:
    MShareItem() = default;
    // initWithDictionary:
    explicit MShareItem(const base::Value& dictionary) { getProperty(dictionary); }

    // Fills the fields whose keys the dictionary carries; nothing when the value is no dictionary.
    void getProperty(const base::Value& dictionary);
    // On an item already filled this works as a merge: members whose keys are missing keep their
    // earlier values.
    void toAttr(const base::Value& dictionary) { getProperty(dictionary); }

    int64_t sourceId() const { return sourceId_; }
    void setSourceId(int64_t value) { sourceId_ = value; }
    int64_t ownerId() const { return ownerId_; }
    void setOwnerId(int64_t value) { ownerId_ = value; }
    const std::optional<std::string>& ownerName() const { return ownerName_; }
    // Taken by value and moved in; passing nullopt clears the name again.
    void setOwnerName(std::optional<std::string> value) { ownerName_ = std::move(value); }
    const std::optional<std::string>& comment() const { return comment_; }
    void setComment(std::optional<std::string> value) { comment_ = std::move(value); }
    int32_t videoSupport() const { return videoSupport_; }
    void setVideoSupport(int32_t value) { videoSupport_ = value; }
    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> value) { url_ = std::move(value); }
    const std::optional<std::string>& forwardComment() const { return forwardComment_; }
    void setForwardComment(std::optional<std::string> value) { forwardComment_ = std::move(value); }
    const std::optional<std::string>& forwardMeta() const { return forwardMeta_; }
    void setForwardMeta(std::optional<std::string> value) { forwardMeta_ = std::move(value); }

private:
    // Zero is also the starting value, so a zero id does not tell whether the key was there.
    int64_t sourceId_ = 0;
    int64_t ownerId_ = 0;
    std::optional<std::string> ownerName_;
    std::optional<std::string> comment_;
    int32_t videoSupport_ = 0;
    std::optional<std::string> url_;
    std::optional<std::string> forwardComment_;
    std::optional<std::string> forwardMeta_;
};
