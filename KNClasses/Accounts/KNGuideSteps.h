#pragma once
// Two steps of the new-user guide. The friend-request step shows the member's pending requests as a grid of
// marked tiles; "接受" and "忽略" hand the marked senders to the guide manager, which holds the answers until
// the profile step succeeds, and take them off the grid; when none is left, or on "跳过", the address-book
// step follows. The address-book step records that the guide reached it and, on "跳过", goes on to the
// profile step.
//
// Main thread only.

#include "KNClasses/Accounts/KNUserGuideItem.h"
#include "KNClasses/Components/Heads/KNMultiSecletViewMarkDelegate.h"
#include "KNClasses/Components/Heads/KNMultiSelectView.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"

#include "platform/ui/Button.h"

#include <memory>
#include <string_view>
#include <vector>

struct KNGuideSteps {
    // The guide's first step for the senders of the member's pending requests: the friend-request step, or the
    // address-book step when there are none.
    static std::shared_ptr<ui::ViewController> firstStep(std::vector<base::Value> senders);
};

class KNFriendsRequestForGuideController : public KNNavigationViewController, public KNMultiSecletViewMarkDelegate {
public:
    static constexpr std::string_view kTitle = "好友请求";
    static constexpr int32_t kGridType = 1;
    static constexpr double kBottomHeight = 69;

    // initWithFriendItems: the senders' reply entries, each read into a KNUserGuideItem.
    static std::shared_ptr<KNFriendsRequestForGuideController> create(std::vector<base::Value> requests);
    explicit KNFriendsRequestForGuideController(std::vector<base::Value> requests);

    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    void agreeAction();
    void denyAction();
    void steptoNextView();
    void changeMarkedState(bool noneMarked) override;

    const std::vector<KNUserGuideItem>& friendItems() const { return friendItems_; }
    const std::shared_ptr<KNMultiSelectView>& contentView() const { return contentView_; }
    const std::shared_ptr<ui::View>& bottomView() const { return bottomView_; }
    const std::shared_ptr<ui::Button>& ignoreBtn() const { return ignoreBtn_; }
    const std::shared_ptr<ui::Button>& agreeBtn() const { return agreeBtn_; }

private:
    void initBottomView();
    // Hands the marked senders to the guide manager as accepted or denied and takes them off the grid.
    void answer(bool accept);

    std::vector<base::Value> requests_;
    std::vector<KNUserGuideItem> friendItems_;
    std::shared_ptr<KNMultiSelectView> contentView_;
    std::shared_ptr<ui::View> bottomView_;
    std::shared_ptr<ui::Button> ignoreBtn_;
    std::shared_ptr<ui::Button> agreeBtn_;
};

class KNMatchForGuideController : public KNNavigationViewController {
public:
    static constexpr std::string_view kTitle = "通讯录找好友";
    static constexpr std::string_view kExplanation = "凯沃网会用通讯录帮你找到已经在这里的朋友";

    static std::shared_ptr<KNMatchForGuideController> create() { return make<KNMatchForGuideController>(); }

    void loadView() override;
    void viewDidLoad() override;
    // The skip button.
    void navBarRightBtnAction();
};
