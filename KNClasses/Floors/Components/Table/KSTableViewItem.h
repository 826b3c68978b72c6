#pragma once
// The base of row items: the model object behind the row (userInfo, which the sectioned data source finds rows
// by) and a height that a cell class may keep there. Setters announce their key ("cellHeight", "userInfo").

#include "KNClasses/Floors/Components/Table/KSTableObject.h"

#include <memory>

class KSTableViewItem : public KSTableObject {
public:
    static std::shared_ptr<KSTableViewItem> create() { return std::make_shared<KSTableViewItem>(); }

    // Not read by the framework.
    float cellHeight() const { return cellHeight_; }
    void setCellHeight(float height);
    // Compared by identity. The owner knows its type and casts it back.
    const std::shared_ptr<void>& userInfo() const { return userInfo_; }
    void setUserInfo(std::shared_ptr<void> userInfo);

private:
    float cellHeight_ = 0;
    std::shared_ptr<void> userInfo_;
};

using KSTableViewItemPtr = std::shared_ptr<KSTableViewItem>;
