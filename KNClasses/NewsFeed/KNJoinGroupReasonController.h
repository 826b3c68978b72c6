#pragma once
// The join request of a group that asks why ("入群验证"): a reason of 1 to 100 UTF-16 units once trimmed, with a
// running count and, below, the server's word on how many more groups the member may join; sending closes the
// screen and hands the server's answer to the opener's callbacks. The route opens it without callbacks.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class KNJoinGroupReasonController : public KNNavigationViewController,
                                    public KNNavigationViewControllerDelegate,
                                    public ui::TextViewDelegate {
public:
    using Result = KNGroupManager::ResultCompletion;

    static constexpr std::string_view kClassName = "KNJoinGroupReasonController";
    static constexpr std::string_view kJoinMethod = "lbsgroup/joinGroupApplication";
    static constexpr std::string_view kTitle = "入群验证";
    static constexpr std::string_view kEmptyText = "申请验证不能为空";
    static constexpr std::string_view kTooLongText = "不能多于100字";
    static constexpr std::string_view kFailedText = "加入失败";
    static constexpr std::string_view kSubmittedText = "申请已提交,请等待批准";
    static constexpr std::string_view kPlaceholder = "请输入加入群的理由，1-100个字";
    static constexpr double kResultDelay = 1.3;
    static constexpr size_t kMaxReasonLength = 100;
    static constexpr double kSendButtonWidth = 44;

    static void registerClass();
    // The application itself: apply type 1 names the group's home page as its source, any other the feed.
    static void sendApplication(const std::string& groupId, const std::string& reason, int32_t applyType,
                                Result success, Result error);

    // {"groupId", "applyType"}.
    void initWithParams(const base::Value& params) override;
    void initWithItem(std::string groupId, Result success, Result error);
    void setApplyType(int32_t applyType) { applyType_ = applyType; }

    void loadView() override;
    void viewDidLoad() override;
    void sendButtonAction();
    // Keeps the hint and the count of the trimmed text up to date.
    void textViewDidChange(ui::TextView& textView) override;

    const std::shared_ptr<ui::ImageView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<ui::TextView>& reasonView() const { return reasonView_; }
    const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }
    const std::shared_ptr<ui::Label>& placeHolder() const { return placeHolder_; }
    const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
    const std::shared_ptr<ui::Label>& warningLabel() const { return warningLabel_; }

private:
    std::string groupId_;
    int32_t applyType_ = 0;
    Result success_;
    Result error_;
    std::shared_ptr<ui::ImageView> backgroundView_;
    std::shared_ptr<ui::TextView> reasonView_;
    std::shared_ptr<ui::Button> sendButton_;
    std::shared_ptr<ui::Label> placeHolder_;
    std::shared_ptr<ui::Label> countLabel_;
    std::shared_ptr<ui::Label> warningLabel_;
};
