#pragma once
// What the nearby group list shows when no group is near: a picture, an explanation, and two buttons, "创建群"
// (tag 1001, passed to the target's createNewGroup) and "推荐群组" (the target's recommendedGroup). It follows
// the skin: the night skin gives the explanation dark colours.
//
// Main thread only.

#include "core/Skin/KCResChangeSkinProtocol.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string_view>

// What the empty view asks of the list that shows it; either operation may be left as it is.
class KNNLBSEmptyViewTarget {
public:
    virtual ~KNNLBSEmptyViewTarget() = default;
    virtual void createNewGroup(ui::Button& sender) { (void)sender; }
    virtual void recommendedGroup() {}
};

class KNNLBSEmptyView : public ui::View, public KCResChangeSkinProtocol {
public:
    static constexpr std::string_view kDescription = "没有在您的附近找到群,快来创建一个群,和大家互动吧!";
    static constexpr std::string_view kCreateTitle = "创建群";
    static constexpr std::string_view kRecommendedTitle = "推荐群组";
    static constexpr int kCreateGroupTag = 1001;

    static std::shared_ptr<KNNLBSEmptyView> create(const gfx::Rect& frame);
    explicit KNNLBSEmptyView(const gfx::Rect& frame);
    ~KNNLBSEmptyView() override;

    void setTarget(std::weak_ptr<KNNLBSEmptyViewTarget> target) { target_ = std::move(target); }

    void createImageView();
    void createDescriptionLabel();
    void createNewCreateGroupButton();
    void createGoToRecommendedGroup();
    void createGroupAction();
    void goToRecommendedGroupAction();
    void changeSkinAction(KCResManager& manager) override;

    const ui::ImageViewPtr& imageView() const { return imageView_; }
    const ui::LabelPtr& descriptionLabel() const { return descriptionLabel_; }
    const ui::ButtonPtr& createGroupButton() const { return createGroupButton_; }
    const ui::ButtonPtr& goToRecommendedGroup() const { return goToRecommendedGroup_; }

private:
    void applySkin(KCResManager& manager);
    ui::ButtonPtr makeButton(const gfx::Rect& frame, std::string_view title);

    std::weak_ptr<KNNLBSEmptyViewTarget> target_;
    ui::ImageViewPtr imageView_;
    ui::LabelPtr descriptionLabel_;
    ui::ButtonPtr createGroupButton_;
    ui::ButtonPtr goToRecommendedGroup_;
};
