#pragma once
// The date row that heads one time group of a conversation.

#include "KNClasses/Floors/Components/Table/KSTableViewItem.h"

#include "platform/base/Date.h"

#include <memory>

class KVChatDialogueDateItem : public KSTableViewItem {
public:
    static std::shared_ptr<KVChatDialogueDateItem> itemWithDate(base::Date date);

    base::Date date() const { return date_; }
    void setDate(base::Date date);

private:
    base::Date date_{};
};

using KVChatDialogueDateItemPtr = std::shared_ptr<KVChatDialogueDateItem>;
