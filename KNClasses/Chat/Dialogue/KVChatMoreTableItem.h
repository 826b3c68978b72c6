#pragma once
// The conversation's load-more row. It is made loading, so its cell always spins while on screen;
// isTriggered marks a load of earlier messages under way.

#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreItem.h"

#include <memory>
#include <string>

class KVChatMoreTableItem : public KSTableViewLoadMoreItem {
public:
    static std::shared_ptr<KVChatMoreTableItem> itemWithTitle(std::string title);

    bool isTriggered() const { return isTriggered_; }
    void setIsTriggered(bool triggered) { isTriggered_ = triggered; }

private:
    bool isTriggered_ = false;
};
