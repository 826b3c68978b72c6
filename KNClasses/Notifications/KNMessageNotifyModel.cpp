/*
 * Holds the records a notice list shows and the suggested people loaded page by page. setData
 * takes stored records, fills in missing keys, places each through sortAndAddData and then updates
 * the unread count; load and didFinishLoad fill the separate suggestion list from the server. The
 * type and the show-all flag must be set before setData, because the count depends on them.
 */
#include "KNClasses/Notifications/KNMessageNotifyModel.h"

#include "KNClasses/Notifications/KNNoticeText.h"

#include "KCCommon/DataPersistence/KCNoticeRecord.h"

void KNMessageNotifyTableItem::takeHeads(const base::Value& record) {
    const base::Value& urls = record["user_urls"];
    if (const auto head = urls["head_url"].asString()) {
        headURL = std::string(*head);
    } else if (const auto head = kn_notices::firstOf(record["head_url"]).asString()) {
        // The fallback is used only when user_urls has no text for the head; an empty text there
        // still wins. When neither is a text, headURL keeps its earlier value.
        headURL = std::string(*head);
    }
    if (const auto flex = urls["flex_url"].asString(); flex && !flex->empty()) {
        flexURL = std::string(*flex);
    }
}

std::string KNMessageNotifyTableItem::dealOverTitle(int32_t dealOver) {
    switch (dealOver) {
    case 0:
        return {};
    case 1:
        return "处理中";
    case 3:
        return "已忽略";
    case 4:
        return "已发送";
    // Values without a case of their own, such as 2, count as accepted.
    default:
        return "已接受";
    }
}

KNMessageNotifyModel::KNMessageNotifyModel() {
    setPageSize(kPageSize);
    setMethod(std::string(kMethod));
}

void KNMessageNotifyModel::setData(const base::Value& records) {
    sequence_.check();
    if (!records.isArray()) {
        data_.clear();
        hasData_ = false;
        return;
    }
    // True only when a list arrives after there was none; replacing one list with another makes it
    // false.
    isNewData_ = !hasData_;
    hasData_ = true;
    data_.clear();
    for (const base::Value& record : records.asArray()) {
        if (!record.isDictionary()) {
            continue;
        }
        base::Value copy = record;
        // Later code reads and sets these keys, so a record without them starts as unread and not
        // clicked.
        for (const char* key : {"processed", "click"}) {
            if (!copy.contains(key)) {
                copy.set(key, key == std::string_view("click") ? base::Value(0) : base::Value(false));
            }
        }
        sortAndAddData(std::move(copy));
    }
    if (type_ == 1) {
        if (isShowAll_) {
            unReadMessageCount_ = static_cast<int64_t>(data_.size());
        } else {
            calculateUnReadMessageCount();
        }
    }
}

// Records A (read), B (unread), C (latest) and D (unread), added in that order, give C, B, D, A: D
// passes C and B and stops before A, the first read one. A read record that is not latest goes to
// the end.
void KNMessageNotifyModel::sortAndAddData(base::Value record) {
    sequence_.check();
    const bool latest = KCNoticeRecord::flag(record["latest"]);
    const bool processed = KCNoticeRecord::flag(record["processed"]);
    auto at = data_.begin();
    for (; at != data_.end(); ++at) {
        const bool otherLatest = KCNoticeRecord::flag((*at)["latest"]);
        if (latest ? !otherLatest : (!otherLatest && !processed && KCNoticeRecord::flag((*at)["processed"]))) {
            break;
        }
    }
    data_.insert(at, std::move(record));
}

void KNMessageNotifyModel::calculateUnReadMessageCount() {
    sequence_.check();
    // A count above zero is kept; a caller sets it to 0 to force a new count.
    if (unReadMessageCount_ > 0) {
        return;
    }
    for (const base::Value& record : data_) {
        unReadMessageCount_ += KCNoticeRecord::flag(record["processed"]) ? 0 : 1;
    }
}

void KNMessageNotifyModel::load(bool more) {
    sequence_.check();
    if (!more) {
        recommendFriends_.clear();
    }
    // Stops once all suggestions are held. A total of 0 means it is not known yet, and a refresh
    // has just emptied the list, so neither stops here.
    if (total() != 0 && static_cast<int64_t>(recommendFriends_.size()) >= total()) {
        return;
    }
    // With 50 people held, the next page is 50 / 25 + 1 = 3.
    const int32_t page = more ? static_cast<int32_t>(recommendFriends_.size()) / kPageSize + 1 : 1;
    base::Dictionary params = query();
    params.set("page", base::Value(page));
    params.set("page_size", base::Value(kPageSize));
    sendQuery(params, kMethod);
    didStartLoad();
}

void KNMessageNotifyModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    setHasMore(KCNoticeRecord::flag(reply["has_more"]));
    const base::Value& list = reply["rec_list"];
    if (list.isArray()) {
        for (const base::Value& person : list.asArray()) {
            if (!person.isDictionary()) {
                continue;
            }
            auto item = std::make_shared<KNMessageNotifyTableItem>();
            item->type = KNMessageNotifyTableItem::kSuggestion;
            // A missing or unreadable id becomes 0, and the row is still added.
            item->uid = KCNoticeRecord::idValue(person["user_id"]).value_or(0);
            item->message = kn_notices::valueText(person["user_name"]);
            if (const auto head = person["main_url"].asString()) {
                item->headURL = std::string(*head);
            }
            item->otherMessage = kn_notices::valueText(person["explanation"]);
            item->algorithmType = kn_notices::valueText(person["type"]);
            item->isProcessed = true;
            recommendFriends_.push_back(std::move(item));
        }
    }
    // The base class is told last, when the new rows are already in the list.
    KNModel::didFinishLoad(reply);
}
