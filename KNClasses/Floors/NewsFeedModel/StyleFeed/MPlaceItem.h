#pragma once
// One place of a style-driven feed record. Longitude and latitude are kept in 32 bits, as the
// server's 64-bit numbers cut to their low half.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class MPlaceItem {
public:
    MPlaceItem() = default;
    // initWithDictionary:
    explicit MPlaceItem(const base::Value& dictionary) { getProperty(dictionary); }

    // Fills the fields whose keys the dictionary carries; nothing when the value is no dictionary.
    void getProperty(const base::Value& dictionary);
    void toAttr(const base::Value& dictionary) { getProperty(dictionary); }

    int64_t placeId() const { return placeId_; }
    void setPlaceId(int64_t value) { placeId_ = value; }
    const std::optional<std::string>& pid() const { return pid_; }
    void setPid(std::optional<std::string> value) { pid_ = std::move(value); }
    const std::optional<std::string>& pname() const { return pname_; }
    void setPname(std::optional<std::string> value) { pname_ = std::move(value); }
    const std::optional<std::string>& address() const { return address_; }
    void setAddress(std::optional<std::string> value) { address_ = std::move(value); }
    const std::optional<std::string>& comment() const { return comment_; }
    void setComment(std::optional<std::string> value) { comment_ = std::move(value); }
    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> value) { url_ = std::move(value); }
    int32_t longitude() const { return longitude_; }
    void setLongitude(int32_t value) { longitude_ = value; }
    int32_t latitude() const { return latitude_; }
    void setLatitude(int32_t value) { latitude_ = value; }

private:
    int64_t placeId_ = 0;
    std::optional<std::string> pid_;
    std::optional<std::string> pname_;
    std::optional<std::string> address_;
    std::optional<std::string> comment_;
    std::optional<std::string> url_;
    int32_t longitude_ = 0;
    int32_t latitude_ = 0;
};
