/*
 * Holds one comment as a copyable value, filled through getProperty by either the dictionary
 * constructor or toAttr. Fields can be replaced one at a time afterwards.
 */
#pragma once
// One comment of a style-driven feed record; its time is the server's text.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// Fits DXMutableArray::toAttr, which needs a default constructor and a toAttr method.
class MCommentItem {
public:
    MCommentItem() = default;
    // initWithDictionary:
    explicit MCommentItem(const base::Value& dictionary) { getProperty(dictionary); }

    // Fills the fields whose keys the dictionary carries; nothing when the value is no dictionary.
    void getProperty(const base::Value& dictionary);
    // Called for each non-null array element; one that is not a dictionary leaves the record with
    // its defaults.
    void toAttr(const base::Value& dictionary) { getProperty(dictionary); }

    // Read from its own key, as content() is; neither stands in for the other when unset.
    const std::optional<std::string>& comment() const { return comment_; }
    void setComment(std::optional<std::string> value) { comment_ = std::move(value); }
    // Comes from the key "id", while userId() comes from "user_id"; both are 0 until set.
    int64_t commentId() const { return commentId_; }
    void setCommentId(int64_t value) { commentId_ = value; }
    int64_t userId() const { return userId_; }
    void setUserId(int64_t value) { userId_ = value; }
    const std::optional<std::string>& userName() const { return userName_; }
    void setUserName(std::optional<std::string> value) { userName_ = std::move(value); }
    const std::optional<std::string>& headUrl() const { return headUrl_; }
    void setHeadUrl(std::optional<std::string> value) { headUrl_ = std::move(value); }
    // Not parsed here, so it can't be compared or sorted as a number without converting it first.
    const std::optional<std::string>& time() const { return time_; }
    void setTime(std::optional<std::string> value) { time_ = std::move(value); }
    const std::optional<std::string>& content() const { return content_; }
    void setContent(std::optional<std::string> value) { content_ = std::move(value); }

private:
    std::optional<std::string> comment_;
    int64_t commentId_ = 0;
    int64_t userId_ = 0;
    std::optional<std::string> userName_;
    std::optional<std::string> headUrl_;
    std::optional<std::string> time_;
    std::optional<std::string> content_;
};
