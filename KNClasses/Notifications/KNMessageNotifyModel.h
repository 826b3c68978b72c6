#pragma once
// The rows of the message centre and the notices screen: the row item of one notice, friend request,
// birthday or suggestion, and the list model that holds the stored records a screen shows (latest first,
// then unread, then read), counts the unread ones and pages the people the member may know
// ("news/getMayKnows", 25 a page).
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"

#include "platform/base/Value.h"
#include "platform/ui/TableView.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct KNMessageNotifyTableItem {
    // Row kinds.
    static constexpr int32_t kNotice = 0;
    static constexpr int32_t kFriendRequest = 1;
    static constexpr int32_t kBirthday = 2;
    static constexpr int32_t kSuggestion = 3;

    std::optional<std::string> headURL;
    std::optional<std::string> flexURL;
    std::string message;
    std::string usermessage;
    std::string messageDes;
    std::string otherMessage;
    int64_t uid = 0;
    int32_t type = kNotice;
    ui::IndexPath indexPath;
    std::string requestReason;
    int64_t userCount = 0;
    int64_t sourceId = 0;
    int64_t sourceType = 0;
    bool isProcessed = false;
    // Friend requests and suggestions: 0 untouched, 1 running, 3 ignored, 4 sent, other values accepted.
    int32_t dealOver = 0;
    std::string algorithmType;

    // The head picture of a record: user_urls.head_url, else head_url (the first of an array); flexURL from
    // user_urls.flex_url when it is a non-empty text.
    void takeHeads(const base::Value& record);
    // The title of the state button for dealOver (empty for 0).
    static std::string dealOverTitle(int32_t dealOver);
};
using KNMessageNotifyTableItemPtr = std::shared_ptr<KNMessageNotifyTableItem>;

class KNMessageNotifyModel : public KNModel {
public:
    static constexpr int32_t kPageSize = 25;
    static constexpr std::string_view kMethod = "news/getMayKnows";

    static std::shared_ptr<KNMessageNotifyModel> create() { return std::make_shared<KNMessageNotifyModel>(); }
    KNMessageNotifyModel();

    // Replaces the records (each with "processed" and "click" defaulted), in display order; a null value drops
    // the list.
    void setData(const base::Value& records);
    // Inserts the record at its place: latest before the rest, unread before read, else in arrival order.
    void sortAndAddData(base::Value record);
    // Counts the unread records unless a count is kept already.
    void calculateUnReadMessageCount();

    // Suggestions: the first page (refresh) or the next.
    void load(bool more) override;
    void didFinishLoad(const base::Value& reply) override;

    base::Array& data() { return data_; }
    const base::Array& data() const { return data_; }
    bool hasData() const { return hasData_; }
    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }
    bool isNewData() const { return isNewData_; }
    std::vector<KNMessageNotifyTableItemPtr>& recommendFriends() { return recommendFriends_; }
    bool isShowAll() const { return isShowAll_; }
    void setIsShowAll(bool all) { isShowAll_ = all; }
    int64_t unReadMessageCount() const { return unReadMessageCount_; }
    void setUnReadMessageCount(int64_t count) { unReadMessageCount_ = count; }

private:
    base::Array data_;
    bool hasData_ = false;
    int32_t type_ = 0;
    bool isNewData_ = false;
    std::vector<KNMessageNotifyTableItemPtr> recommendFriends_;
    bool isShowAll_ = false;
    int64_t unReadMessageCount_ = 0;
    base::SequenceChecker sequence_;
};
