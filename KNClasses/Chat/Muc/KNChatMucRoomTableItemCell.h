#pragma once
// The row of a discussion group saved to the contacts: the members' composed head, the group's name and a chat
// button. Taps on the head and on the button go to the delegate with the room.
//
// Main thread only.

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>

class KSGroupImageView;

class chatMucRoomTableItemCellDelegate {
public:
    virtual ~chatMucRoomTableItemCellDelegate() = default;
    virtual void mucHeadImageButtonAction(const KNChatMucRoomPtr& room) = 0;
    virtual void mucChatButtonAction(const KNChatMucRoomPtr& room) = 0;
};

class KNChatMucRoomTableItemCell : public ui::TableViewCell {
public:
    static constexpr double kRowHeight = 51;

    static std::shared_ptr<KNChatMucRoomTableItemCell> create(std::string reuseIdentifier);
    explicit KNChatMucRoomTableItemCell(std::string reuseIdentifier);

    void setObject(const KNChatMucRoomPtr& room);
    // The head again from the stored members (the signed-in member left out).
    void setHeaderImage();
    void setDelegate(std::weak_ptr<chatMucRoomTableItemCellDelegate> delegate) { delegate_ = std::move(delegate); }
    void setHighlighted(bool highlighted, bool animated) override;
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& nameLabel();
    const std::shared_ptr<ui::Button>& chatButton();
    const std::shared_ptr<KSGroupImageView>& headImageView() const { return headImageView_; }
    const KNChatMucRoomPtr& chatMucRoom() const { return chatMucRoom_; }

private:
    void build();

    std::shared_ptr<KSGroupImageView> headImageView_;
    std::shared_ptr<ui::View> headBackground_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::ImageView> background_;
    std::weak_ptr<chatMucRoomTableItemCellDelegate> delegate_;
    KNChatMucRoomPtr chatMucRoom_;
    std::shared_ptr<ui::Button> chatButton_;
};
