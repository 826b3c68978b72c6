#pragma once
// One picked person (KNChatMucSelectedFriendItem) and that person's head tile in the selection strip.
//
// Main thread only.

#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "platform/ui/Button.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct KNChatMucSelectedFriendItem {
    // Nothing for a record whose id is no number; the strip ignores such a record.
    std::optional<int64_t> userId;
    std::string userName;
    std::string imageUrl;
    gfx::Size size{38, 38};
};

using KNChatMucSelectedFriendItemPtr = std::shared_ptr<KNChatMucSelectedFriendItem>;

class KNChatMucSelectedFriendView : public ui::Button {
public:
    static std::shared_ptr<KNChatMucSelectedFriendView> selectedFriendViewWithItem(KNChatMucSelectedFriendItemPtr item);
    explicit KNChatMucSelectedFriendView(KNChatMucSelectedFriendItemPtr item);

    const KNChatMucSelectedFriendItemPtr& item() const { return item_; }
    const std::shared_ptr<KNUserHead>& headImageView() const { return headImageView_; }

private:
    KNChatMucSelectedFriendItemPtr item_;
    std::shared_ptr<KNUserHead> headImageView_;
};
