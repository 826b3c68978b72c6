#pragma once
// One forwarded status of a style-driven feed record.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class MStatusForwardItem {
public:
    MStatusForwardItem() = default;
    // initWithDictionary:
    explicit MStatusForwardItem(const base::Value& dictionary) { getProperty(dictionary); }

    // Fills the fields whose keys the dictionary carries; nothing when the value is no dictionary.
    void getProperty(const base::Value& dictionary);
    void toAttr(const base::Value& dictionary) { getProperty(dictionary); }

    int64_t statusId() const { return statusId_; }
    void setStatusId(int64_t value) { statusId_ = value; }
    const std::optional<std::string>& status() const { return status_; }
    void setStatus(std::optional<std::string> value) { status_ = std::move(value); }
    int64_t ownerId() const { return ownerId_; }
    void setOwnerId(int64_t value) { ownerId_ = value; }
    const std::optional<std::string>& ownerName() const { return ownerName_; }
    void setOwnerName(std::optional<std::string> value) { ownerName_ = std::move(value); }

private:
    int64_t statusId_ = 0;
    std::optional<std::string> status_;
    int64_t ownerId_ = 0;
    std::optional<std::string> ownerName_;
};
