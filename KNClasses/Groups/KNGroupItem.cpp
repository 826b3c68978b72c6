/*
 * Reads one group dictionary from a reply into a new KNGroupItem, allowing for numbers that come
 * as text and text that comes as numbers. The file's readers try the natural type first and then
 * the other form. The two numeric readers return nullopt when neither fits, which leaves the
 * choice of default to initWithDictionary, field by field.
 */
#include "KNClasses/Groups/KNGroupItem.h"

#include <cstdlib>

namespace {

std::optional<int64_t> groupItemNumber(const base::Value& value) {
    if (const auto number = value.asInt64()) {
        return number;
    }
    if (const auto text = value.asString(); text && !text->empty()) {
        // strtoll takes the leading digits, so "12abc" gives 12. Text without digits gives 0, not
        // nullopt, and the caller's default is then not used.
        return std::strtoll(std::string(*text).c_str(), nullptr, 10);
    }
    return std::nullopt;
}

std::optional<double> groupItemDouble(const base::Value& value) {
    if (const auto number = value.asDouble()) {
        return number;
    }
    if (const auto text = value.asString(); text && !text->empty()) {
        return std::strtod(std::string(*text).c_str(), nullptr);
    }
    return std::nullopt;
}

std::string groupItemText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    // An integer such as 1024 becomes "1024"; a value that is neither text nor integer ends as an
    // empty string.
    if (value.isInt64()) {
        return std::to_string(*value.asInt64());
    }
    return {};
}

} // namespace

std::shared_ptr<KNGroupItem> KNGroupItem::initWithDictionary(const base::Value& dictionary) {
    auto item = std::make_shared<KNGroupItem>();
    // A value that is no dictionary still yields an item, filled with the header's defaults, so
    // callers get a non-null pointer.
    if (!dictionary.isDictionary()) {
        return item;
    }
    const auto& d = dictionary;
    item->groupId = groupItemNumber(d["group_id"]).value_or(0);
    item->groupNumber = groupItemText(d["group_number"]);
    item->groupName = groupItemText(d["group_name"]);
    item->headUrl = groupItemText(d["group_img_url"]);
    item->groupImageMainUrl = groupItemText(d["group_img_main_url"]);
    item->groupDescription = groupItemText(d["group_description"]);
    item->latitude = groupItemDouble(d["latitude"]).value_or(0);
    item->longitude = groupItemDouble(d["longitude"]).value_or(0);
    item->poiName = groupItemText(d["poi_name"]);
    item->groupDistance = groupItemText(d["group_disatance"]);
    item->groupMemberCount = groupItemNumber(d["group_members_count"]).value_or(0);
    // The fallback repeats the header's initial value because the assignment overwrites it; change
    // both together.
    item->groupMemberCapacity = groupItemNumber(d["max_member_count"]).value_or(100);
    item->groupVisibleState = static_cast<int32_t>(groupItemNumber(d["group_visible_state"]).value_or(1));
    item->groupType = static_cast<int32_t>(groupItemNumber(d["group_type"]).value_or(1989));
    item->groupState = static_cast<int32_t>(groupItemNumber(d["group_state"]).value_or(1));
    item->hasAlreadyJoined = groupItemNumber(d["has_already_joined"]).value_or(0) != 0;
    item->identity = static_cast<int32_t>(groupItemNumber(d["identity"]).value_or(0));
    item->groupCreateDate = groupItemText(d["group_create_date"]);
    return item;
}
