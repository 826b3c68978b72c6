#pragma once
// Tags of a group: one tag as a small square label, a cloud that sets any number of them in an evenly spaced
// grid (every gap the same, the outer ones included), and a modal chooser with four tags a line whose marked
// tags go back, in the order they were marked, as plain copies of the chosen-tag size.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class KNGroupTagViewCell : public ui::Label {
public:
    using TapBlock = std::function<void(KNGroupTagViewCell& cell)>;
    // 0: a tag in the cloud, 44 by 44; 1: a chosen tag as handed back, 44 by 30.
    static constexpr int32_t kCloudType = 0;
    static constexpr int32_t kChosenType = 1;

    static std::shared_ptr<KNGroupTagViewCell> initWithItem(const KNGroupTagItem& item, TapBlock tapBlock = nullptr);
    // A plain copy: look, text and view tag, without record or tap.
    std::shared_ptr<KNGroupTagViewCell> copyView() const;

    void setGroupTagViewCellType(int32_t type);
    int32_t groupTagViewCellType() const { return type_; }
    const std::optional<KNGroupTagItem>& tagItem() const { return tagItem_; }
    void tapAction();

    explicit KNGroupTagViewCell(const gfx::Rect& frame = {});

private:
    void style();

    std::optional<KNGroupTagItem> tagItem_;
    int32_t type_ = kCloudType;
    TapBlock tapBlock_;
};

class KNGroupTagViewDelegate {
public:
    virtual ~KNGroupTagViewDelegate() = default;
    virtual void groupTagViewDidSelectCell(KNGroupTagViewCell& cell, int index) = 0;
};

class KNGroupTagView : public ui::View {
public:
    static constexpr double kNotGiven = -1;

    // The designated one; give kNotGiven for what the caller leaves to the grid.
    static std::shared_ptr<KNGroupTagView> initWithGroupTagInfo(std::vector<KNGroupTagItem> tags, int32_t countOneLine,
                                                                double verticalSpace, double horizontalSpace,
                                                                int32_t tagCellType, double viewWidth);
    static std::shared_ptr<KNGroupTagView> initWithGroupTagInfo(std::vector<KNGroupTagItem> tags, int32_t countOneLine,
                                                                int32_t tagCellType) {
        return initWithGroupTagInfo(std::move(tags), countOneLine, kNotGiven, kNotGiven, tagCellType, kNotGiven);
    }
    // All on one line with this gap.
    static std::shared_ptr<KNGroupTagView>
    initWithGroupTagInfoHorizontalSpace(std::vector<KNGroupTagItem> tags, double horizontalSpace, int32_t tagCellType) {
        return initWithGroupTagInfo(std::move(tags), static_cast<int32_t>(kNotGiven), kNotGiven, horizontalSpace,
                                    tagCellType, kNotGiven);
    }
    KNGroupTagView() = default;

    void setDelegate(std::weak_ptr<KNGroupTagViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void groupCellTapAction(KNGroupTagViewCell& cell);

    const std::vector<std::shared_ptr<KNGroupTagViewCell>>& cells() const { return cells_; }
    double horizontalSpace() const { return horizontalSpace_; }
    double verticalSpace() const { return verticalSpace_; }

private:
    void validateParams();
    void generateGroupTagView();

    std::vector<KNGroupTagItem> groupTagInfoArray_;
    int32_t countOneLine_ = 0;
    int32_t tagCellType_ = 0;
    double viewWidth_ = kNotGiven;
    double cellWidth_ = 0;
    double cellHeight_ = 0;
    double horizontalSpace_ = kNotGiven;
    double verticalSpace_ = kNotGiven;
    std::weak_ptr<KNGroupTagViewDelegate> delegate_;
    std::vector<std::shared_ptr<KNGroupTagViewCell>> cells_;
};

class KNGroupTagSelectionViewController : public KNNavigationViewController, public KNGroupTagViewDelegate {
public:
    using FinishBlock = std::function<void(std::vector<std::shared_ptr<KNGroupTagViewCell>> chosen)>;
    static constexpr std::string_view kTitle = "选择标签";
    static constexpr int kMarkTagOffset = 1000;

    void initWithGroupTagInfo(std::vector<KNGroupTagItem> tags, FinishBlock finishBlock);
    void loadView() override;
    void groupTagViewDidSelectCell(KNGroupTagViewCell& cell, int index) override;
    void confirmButtonClicked();
    void cancelButtonClicked();

    const std::shared_ptr<KNGroupTagView>& tagView() const { return tagView_; }
    const std::shared_ptr<ui::ScrollView>& groupTagScrollView() const { return groupTagScrollView_; }
    const std::vector<std::shared_ptr<KNGroupTagViewCell>>& chosenGroupTagViewArray() const { return chosen_; }

private:
    void toggleMarkGroupTagViewCell(KNGroupTagViewCell& cell);

    std::vector<KNGroupTagItem> groupTagInfoArray_;
    FinishBlock finishBlock_;
    std::vector<std::shared_ptr<KNGroupTagViewCell>> chosen_;
    std::shared_ptr<ui::ScrollView> groupTagScrollView_;
    std::shared_ptr<KNGroupTagView> tagView_;
};
