#pragma once
// The blocks of a group's page and settings: each is drawn once from the group record and a mode (the page's
// viewer: 0 owner, 1 administrator, 2 member, 3 outsider; editing is offered only in mode 0) over a rounded
// background, and reports taps to its delegate, which decides what happens.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"
#include "KNClasses/Groups/KNGroupPasteLabel.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
}

// What the blocks report; each is optional.
class KNProfileUpdateProtocol {
public:
    virtual ~KNProfileUpdateProtocol() = default;
    virtual void updateGroupName() {}
    virtual void updateGroupHeadImage() {}
    virtual void enterGroupAdminProfile() {}
    virtual void enterLocationDetail() {}
    virtual void enterQRCodeDetail() {}
    virtual void updateGroupDescription() {}
    virtual void listGroupMembers() {}
    virtual void updateGroupMessageStatus(bool on) { (void)on; }
    virtual void enterSettingsDetail() {}
    virtual void setGroupVisualStatus(bool visible) { (void)visible; }
    virtual void showReportActionSheet() {}
};

class KNCommonGroupView : public KNView {
public:
    static constexpr double kRowWidth = 296;

    template <class Block>
    static std::shared_ptr<Block> initWithGroupItem(KNGroupItemPtr item, const gfx::Rect& frame, int32_t groupType) {
        auto block = KNView::make<Block>(frame);
        block->item_ = std::move(item);
        block->groupType_ = groupType;
        block->setUpBackground();
        block->createSubviews();
        return block;
    }
    using KNView::KNView;

    virtual void createSubviews() {}
    virtual void updateSubviewContent(const KNGroupItemPtr& item) { (void)item; }

    void setDelegate(std::weak_ptr<KNProfileUpdateProtocol> delegate) { delegate_ = std::move(delegate); }
    const KNGroupItemPtr& item() const { return item_; }
    int32_t groupType() const { return groupType_; }

protected:
    std::shared_ptr<ui::Label> commenLabelWithText(const std::string& text, const gfx::Rect& frame) const;
    std::shared_ptr<ui::ImageView> tailImageViewWithRect(const gfx::Rect& frame) const;
    std::shared_ptr<ui::ImageView> cellLineImageViewWithFrame(const gfx::Rect& frame) const;
    // A row at y of the given height inside the block, titled, with an arrow and a split line when it reacts.
    std::shared_ptr<ui::View> addRow(double y, double height, const std::string& title, bool tappable, bool splitLine,
                                     std::function<void(KNProfileUpdateProtocol&)> tap);
    void tell(const std::function<void(KNProfileUpdateProtocol&)>& call) const;
    std::shared_ptr<ui::Label> titleLabel(const std::string& text, const gfx::Rect& frame) const;
    std::shared_ptr<ui::Label> contentLabel(const std::string& text, const gfx::Rect& frame) const;

    KNGroupItemPtr item_;
    int32_t groupType_ = 0;
    std::shared_ptr<ui::ImageView> backgroundView_;

private:
    void setUpBackground();
    std::weak_ptr<KNProfileUpdateProtocol> delegate_;
};

// Picture, name, copyable number and, for the owner, the rename button.
class KNHeadSectionView : public KNCommonGroupView {
public:
    using KNCommonGroupView::KNCommonGroupView;
    void createSubviews() override;
    void updateSubviewContent(const KNGroupItemPtr& item) override;
    void updateHeadImage(const gfx::ImagePtr& image);

    const std::shared_ptr<ui::Button>& changeNameBtn() const { return changeNameBtn_; }
    const std::shared_ptr<KNGroupPasteLabel>& aGroupIDLabel() const { return aGroupIDLabel_; }
    const std::shared_ptr<ui::Label>& aGroupNameLabel() const { return aGroupNameLabel_; }
    const std::shared_ptr<ui::ImageView>& headImageView() const { return headImageView_; }

private:
    std::shared_ptr<ui::Button> changeNameBtn_;
    std::shared_ptr<KNGroupPasteLabel> aGroupIDLabel_;
    std::shared_ptr<ui::Label> aGroupNameLabel_;
    std::shared_ptr<ui::ImageView> headImageView_;
};

// Owner, place and QR card (not for a group of type 0), introduction.
class KNGroupInfoView : public KNCommonGroupView {
public:
    using KNCommonGroupView::KNCommonGroupView;
    void createSubviews() override;
    void updateSubviewContent(const KNGroupItemPtr& item) override;

    const std::shared_ptr<ui::Label>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<ui::Label>& ownerNameLabel() const { return ownerNameLabel_; }
    const std::shared_ptr<ui::ImageView>& ownerHeadView() const { return ownerHeadView_; }
    const std::vector<std::shared_ptr<ui::View>>& rows() const { return rows_; }

private:
    std::shared_ptr<ui::Label> descriptionLabel_;
    std::shared_ptr<ui::Label> ownerNameLabel_;
    std::shared_ptr<ui::ImageView> ownerHeadView_;
    std::vector<std::shared_ptr<ui::View>> rows_;
};

// The member count and the first five heads.
class KNGroupMemberView : public KNCommonGroupView {
public:
    static constexpr size_t kMostHeads = 5;
    using KNCommonGroupView::KNCommonGroupView;
    void createSubviews() override;
    void resetImageViewList(const std::vector<KNGroupMemberItemPtr>& members);

    const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
    const std::shared_ptr<ui::View>& imageListView() const { return imageListView_; }
    const std::shared_ptr<ui::View>& headsRow() const { return headsRow_; }

private:
    std::shared_ptr<ui::Label> countLabel_;
    std::shared_ptr<ui::View> imageListView_;
    std::shared_ptr<ui::View> headsRow_;
};

// The notice switch of the settings screen: on exactly for notify type 1.
class KNGroupMessageSwitch : public KNCommonGroupView {
public:
    using KNCommonGroupView::KNCommonGroupView;
    void createSubviews() override;
    void updateSubviewContent(const KNGroupItemPtr& item) override;
    const std::shared_ptr<ui::Switch>& messageStatusSwitch() const { return messageStatusSwitch_; }

private:
    std::shared_ptr<ui::Switch> messageStatusSwitch_;
};

// The "群组设置" row of members.
class KNGroupSettingsButtonView : public KNCommonGroupView {
public:
    static constexpr std::string_view kTitle = "群组设置";
    using KNCommonGroupView::KNCommonGroupView;
    void createSubviews() override;
};

// The owner's public/private switch: on exactly for a public group; the title stays the same either way.
class KNGroupOpenView : public KNCommonGroupView {
public:
    static constexpr std::string_view kTitle = "群属性:公开";
    using KNCommonGroupView::KNCommonGroupView;
    void createSubviews() override;
    // Sets the switch without telling the delegate.
    void setSwitchStatusTo(bool on);
    const std::shared_ptr<ui::Switch>& messageStatusSwitch() const { return messageStatusSwitch_; }

private:
    std::shared_ptr<ui::Switch> messageStatusSwitch_;
};

// The "举报此群" row.
class KNGroupReportView : public KNCommonGroupView {
public:
    static constexpr std::string_view kTitle = "举报此群";
    using KNCommonGroupView::KNCommonGroupView;
    void createSubviews() override;
};
