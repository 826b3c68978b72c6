#pragma once
// A row of the groups and people recommended to a new student: a check box, a head picture, a name and a
// content line (a group's members of its capacity, red when it is at least 80% full; a person's reason). A
// finished touch on the row flips its own box.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class KNUserHead;
class KNLBSRecommendCheckBoxCell;

class KNLBSRecommendCheckBoxCellDelegate {
public:
    virtual ~KNLBSRecommendCheckBoxCellDelegate() = default;
    virtual void selectedCell(KNLBSRecommendCheckBoxCell& cell, bool selected) { (void)cell, (void)selected; }
};

class KNLBSRecommendCheckBoxCell : public ui::TableViewCell {
public:
    static constexpr double kRowHeight = 59;

    explicit KNLBSRecommendCheckBoxCell(const std::string& reuseIdentifier);

    // Nothing here; the kinds fill their record.
    virtual void setData(const base::Value& record) { (void)record; }
    void setCheckboxSelected(bool selected);
    void setHeaderWithUrl(std::string_view url);
    void setNameLabelWithName(std::string_view name);
    void setContentLabelWithContent(std::string_view content);

    bool checkboxSelected() const { return selected_; }
    void setDelegate(std::weak_ptr<KNLBSRecommendCheckBoxCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::ImageView>& checkboxView() const { return checkboxView_; }
    const std::shared_ptr<KNUserHead>& headView() const { return headView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& contentLabel() const { return contentLabel_; }

    void layoutSubviews() override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    bool selected_ = false;
    gfx::ImagePtr selectedImage_;
    gfx::ImagePtr unselectedImage_;
    std::shared_ptr<ui::ImageView> checkboxView_;
    std::shared_ptr<KNUserHead> headView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> contentLabel_;
    std::weak_ptr<KNLBSRecommendCheckBoxCellDelegate> delegate_;
};

// A recommended group: "group_name", "group_img_url", and "group_members_count"/"max_member_count".
class KNLBSRecommendGroupCheckBoxCell final : public KNLBSRecommendCheckBoxCell {
public:
    using KNLBSRecommendCheckBoxCell::KNLBSRecommendCheckBoxCell;
    void setData(const base::Value& record) override;
    // Red from 80% of a capacity of at least one.
    static bool isNearlyFull(int64_t members, int64_t capacity);

    int32_t groupType() const { return groupType_; }
    int64_t groupId() const { return groupId_; }

private:
    int32_t groupType_ = 0;
    int64_t groupId_ = 0;
};

// A recommended person: "user_name", "head_url" and the "reason".
class KNLBSRecommendFriendCheckBoxCell final : public KNLBSRecommendCheckBoxCell {
public:
    using KNLBSRecommendCheckBoxCell::KNLBSRecommendCheckBoxCell;
    void setData(const base::Value& record) override;
};
