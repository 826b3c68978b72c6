#pragma once
// A row of the friends list that is not a friend: one of the member's location-based groups, a discussion
// group saved to the contact list, a followed public account, or the special-focus list's head row. Head,
// name, a second line and a chat button on the contact rows' background; the head and the chat button call
// back the list, which knows what the row stands for.
//
// Main thread only.

#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "KCCommon/KCMyGroups.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>

class KNFriendsEntryCell : public ui::TableViewCell {
public:
    struct Entry {
        std::string name;
        std::string detail;
        std::string headUrl;
        // The skin image shown while the head loads, or for good.
        std::string placeholderKey = "main_head_profile";
        bool chat = true;
    };

    static Entry of(const KSChatMucRoomInfo& room) { return {room.roomName.value_or(room.roomId), {}, {}}; }
    static Entry of(const KNAccountItem& account) { return {account.name, account.desc, account.head_url}; }

    static std::shared_ptr<KNFriendsEntryCell> create(std::string reuseIdentifier);
    explicit KNFriendsEntryCell(std::string reuseIdentifier);

    void setEntry(const Entry& entry);
    // Replaced at each setEntry's caller; nothing is kept from the row before.
    void setActions(std::function<void()> chat, std::function<void()> head);

    void setHighlighted(bool highlighted, bool animated) override;
    void layoutSubviews() override;

    const std::shared_ptr<KNUserHead>& headImageView() const { return head_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return name_; }
    const std::shared_ptr<ui::Label>& detailLabel() const { return detail_; }
    const std::shared_ptr<ui::Button>& chatButton() const { return chat_; }

private:
    void build();

    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<KNUserHead> head_;
    std::shared_ptr<ui::Label> name_;
    std::shared_ptr<ui::Label> detail_;
    std::shared_ptr<ui::Button> chat_;
    std::function<void()> onChat_;
    std::function<void()> onHead_;
};
