#pragma once
// The end of an address-book sync: how many contacts were updated, and one button that leads on to the friends
// the address book lacks (to import), to the members found in it (to add), or closes the sync when the server
// offered neither (or its batch failed).
//
// Make it with KNBaseViewController::make, then initWithUpdatedNum. Main thread only.

#include "KNClasses/Floors/FriendsShared/KNFriendsBottomViews.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "platform/base/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string_view>

// The picture, the text and the bar of the result.
class KNSyncUpdateResultView final : public ui::View {
public:
    static constexpr std::string_view kUpdatedText = "已经为你同步了%d个好友头像或个人主页地址到你的通讯录中。";
    static constexpr std::string_view kNothingText = "同步成功！但很遗憾，本次操作未找到您的好友，我们将及时根据您的好友信息的"
                                                     "更新，提醒您同步通讯录，敬请关注。";
    static constexpr double kBottomHeight = 69;

    static std::shared_ptr<KNSyncUpdateResultView> create(const gfx::Rect& frame, int resultNum, bool hasMoreLogic);
    explicit KNSyncUpdateResultView(const gfx::Rect& frame) : ui::View(frame) {}

    const std::shared_ptr<ui::ImageView>& bgView() const { return bgView_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const std::shared_ptr<KNSyncUpdateBottomView>& bottomView() const { return bottomView_; }

private:
    std::shared_ptr<ui::ImageView> bgView_;
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<KNSyncUpdateBottomView> bottomView_;
};

class KNSyncResultViewController : public KNNavigationViewController {
public:
    // The contacts updated, and the batch of missing friends and found members (nothing after a failure).
    void initWithUpdatedNum(int updated, std::optional<base::Value> result);
    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;
    // Import, recommendations or the end of the sync.
    void nextAction();

    int updatedNum() const { return updatedNum_; }
    bool hasMore() const { return hasMore_; }
    const std::shared_ptr<KNSyncUpdateResultView>& resultView() const { return resultView_; }

private:
    int updatedNum_ = 0;
    std::optional<base::Value> result_;
    bool hasMore_ = false;
    std::shared_ptr<KNSyncUpdateResultView> resultView_;
};
