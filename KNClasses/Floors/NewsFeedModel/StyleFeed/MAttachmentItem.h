/*
 * Holds an attachment as a plain value that can be copied and stored in a vector. It is filled
 * from a dictionary, either by the constructor or by toAttr on an existing record, and both go
 * through getProperty. The setters then change single fields without touching the others.
 */
#pragma once
// One photo or media attachment of a style-driven feed record.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// Texts are optional, so an unset one differs from an empty one; numbers have no such state and
// start at 0.
class MAttachmentItem {
public:
    // DXMutableArray::toAttr needs this constructor, as it appends an empty record before filling
    // it.
    MAttachmentItem() = default;
    // initWithDictionary:
    explicit MAttachmentItem(const base::Value& dictionary) { getProperty(dictionary); }

    // Fills the fields whose keys the dictionary carries; nothing when the value is no dictionary.
    void getProperty(const base::Value& dictionary);
    // The name DXMutableArray::toAttr calls on each record; renaming it breaks the lists built
    // from this class.
    void toAttr(const base::Value& dictionary) { getProperty(dictionary); }

    const std::optional<std::string>& url() const { return url_; }
    // Passing std::nullopt clears the text; the same holds for the other text setters.
    void setUrl(std::optional<std::string> value) { url_ = std::move(value); }
    const std::optional<std::string>& mainUrl() const { return mainUrl_; }
    void setMainUrl(std::optional<std::string> value) { mainUrl_ = std::move(value); }
    const std::optional<std::string>& largeUrl() const { return largeUrl_; }
    void setLargeUrl(std::optional<std::string> value) { largeUrl_ = std::move(value); }
    const std::optional<std::string>& type() const { return type_; }
    void setType(std::optional<std::string> value) { type_ = std::move(value); }
    const std::optional<std::string>& src() const { return src_; }
    void setSrc(std::optional<std::string> value) { src_ = std::move(value); }
    int64_t mediaId() const { return mediaId_; }
    void setMediaId(int64_t value) { mediaId_ = value; }
    int64_t ownerId() const { return ownerId_; }
    void setOwnerId(int64_t value) { ownerId_ = value; }
    const std::optional<std::string>& digest() const { return digest_; }
    void setDigest(std::optional<std::string> value) { digest_ = std::move(value); }
    // Kept as an integer, not converted to a bool.
    int32_t isGif() const { return isGif_; }
    void setIsGif(int32_t value) { isGif_ = value; }
    const std::optional<std::string>& gifUrl() const { return gifUrl_; }
    void setGifUrl(std::optional<std::string> value) { gifUrl_ = std::move(value); }

private:
    std::optional<std::string> url_;
    std::optional<std::string> mainUrl_;
    std::optional<std::string> largeUrl_;
    std::optional<std::string> type_;
    std::optional<std::string> src_;
    // An id of 0 may mean that none was given.
    int64_t mediaId_ = 0;
    int64_t ownerId_ = 0;
    std::optional<std::string> digest_;
    int32_t isGif_ = 0;
    std::optional<std::string> gifUrl_;
};
