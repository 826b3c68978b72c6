#pragma once
// The row of the group member list in its three modes (0 members, 1 friends to invite, 2 choosing the new
// owner): head, name and description, and by mode the gender icon and role ("群主", "管理员"), an arrow, or a
// check button. Parts are made on the first fill and refilled on each, so a reused row shows only its new
// person. A tap on the head asks the delegate to open the person's home on the list's own stack.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>

class KNGroupMemberTableViewCellDelegate {
public:
    virtual ~KNGroupMemberTableViewCellDelegate() = default;
    // The check button's new state; the list may refuse and fill the row again.
    virtual void chooseMember(const KNGroupMemberItemPtr& member, bool status) = 0;
    virtual void showMemberHome(const KNGroupMemberItemPtr& member) = 0;
};

class KNGroupMemberTableViewCell : public ui::TableViewCell {
public:
    static constexpr double kCellHeight = 58;
    static constexpr std::string_view kOwnerText = "群主";
    static constexpr std::string_view kAdministratorText = "管理员";

    KNGroupMemberTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier, int32_t tableType);

    static double cellHeight() { return kCellHeight; }
    void setObject(const KNGroupMemberItemPtr& member, bool isSelected, bool isAdminByCurrentUser);
    void select(bool selected);
    void setEditing(bool editing, bool animated) override;
    void selectButtonEvent();
    void tapSelfGestureRecognizer();
    void setMemberDelegate(std::weak_ptr<KNGroupMemberTableViewCellDelegate> delegate) {
        memberDelegate_ = std::move(delegate);
    }

    int32_t tableType() const { return tableType_; }
    bool isSelected() const { return isSelected_; }
    const KNGroupMemberItemPtr& memberItem() const { return memberItem_; }
    const std::shared_ptr<ui::ImageView>& headView() const { return headView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<ui::ImageView>& genderView() const { return genderView_; }
    const std::shared_ptr<ui::Label>& adminLabel() const { return adminLabel_; }
    const std::shared_ptr<ui::ImageView>& arrow() const { return arrow_; }
    // Shown only for a member who may be chosen.
    const std::shared_ptr<ui::Button>& selectButton() const { return selectButton_; }

private:
    void makeParts();

    int32_t tableType_ = 0;
    KNGroupMemberItemPtr memberItem_;
    bool isSelected_ = false;
    bool isAdminByCurrentUser_ = false;
    double delta_ = 0;
    std::weak_ptr<KNGroupMemberTableViewCellDelegate> memberDelegate_;
    std::shared_ptr<ui::View> cellBackgroundView_;
    std::shared_ptr<ui::ImageView> headView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> descriptionLabel_;
    std::shared_ptr<ui::ImageView> genderView_;
    std::shared_ptr<ui::Label> adminLabel_;
    std::shared_ptr<ui::ImageView> arrow_;
    std::shared_ptr<ui::Button> selectButton_;
    std::shared_ptr<ui::ImageView> cutLineView_;
};
