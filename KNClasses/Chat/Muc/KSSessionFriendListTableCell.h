#pragma once
// The rows of the create-chat and recommend picker: a recent conversation (its head or the group's composed
// head, and its name) and the "创建新的聊天" entry; and UpdateIndexWithSession, the session list's delayed row
// update, equal to another by row alone so that a pending one can be found and cancelled.
//
// Main thread only.

#include "KNClasses/Chat/Session/KSChatSessionItem.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <cstddef>
#include <memory>

class KSGroupImageView;

class KSSessionFriendListTableCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kIdentifier = "KSSessionFriendListTableCell";
    static constexpr std::string_view kGroupHeadMark = "qunheadimage";
    static constexpr double kRowHeight = 61;

    static std::shared_ptr<KSSessionFriendListTableCell> create();
    KSSessionFriendListTableCell();

    void setObject(const std::shared_ptr<KSChatSessionItem>& item);
    void setHighlighted(bool highlighted, bool animated) override;
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::ImageView>& userHeadImgView() const { return userHeadImgView_; }

private:
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::ImageView> portraitBGImageview_;
    std::shared_ptr<ui::ImageView> userHeadImgView_;
    std::shared_ptr<ui::Label> nameLabel_;
};

class KNChatMucCreateSessionViewCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kIdentifier = "KNChatMucCreateSessionViewCell";
    static std::shared_ptr<KNChatMucCreateSessionViewCell> create();
    KNChatMucCreateSessionViewCell();
    void setHighlighted(bool highlighted, bool animated) override;
    const std::shared_ptr<ui::Label>& label() const { return label_; }

private:
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::ImageView> arrowView_;
};

struct UpdateIndexWithSession {
    size_t idx = 0;
    KSChatSessionPtr session;
    bool operator==(const UpdateIndexWithSession& other) const { return idx == other.idx; }
};
