#pragma once
// The steps of the new-user guide, each pushed by the one before: pending friend requests (accept or ignore
// the marked senders), the address book, recommended friends (add the marked people, optionally as special
// focus), recommended public pages (follow the marked ones), then the profile step. Every answer is held by
// the guide manager until the profile step succeeds; the steps themselves send nothing but the pages list.
//
// Main thread only.

#include "KNClasses/Accounts/KNUserGuideBaseViewController.h"
#include "KNClasses/Floors/FriendsShared/KNBaseMatchAddressBookController.h"
#include "KNClasses/Floors/Lists/KNModel.h"
#include "KNClasses/Floors/Lists/KNModelDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/Button.h"

#include <memory>
#include <string_view>
#include <vector>

class KNUserGuideDelegate;

struct KNGuideSteps {
    // The guide's first step for the senders of the member's pending requests: the friend-request step, or the
    // address-book step when there are none.
    static std::shared_ptr<ui::ViewController> firstStep(std::vector<base::Value> senders);
    // Starts the guide: the name step at once when the guide manager's state says so, and in every case the
    // first batch, whose answer hands the delegate the guide's first step.
    static void stepToUserGuideWithDelegate(std::weak_ptr<KNUserGuideDelegate> delegate);
};

class KNFriendsRequestForGuideController : public KNUserGuideBaseViewController {
public:
    static constexpr std::string_view kTitle = "好友请求";
    static constexpr int32_t kGridType = 1;
    static constexpr double kBottomHeight = 69;

    // initWithFriendItems: the senders' reply entries, each read into a KNUserGuideItem.
    static std::shared_ptr<KNFriendsRequestForGuideController> create(std::vector<base::Value> requests);
    explicit KNFriendsRequestForGuideController(std::vector<base::Value> requests);

    void loadView() override;
    void viewDidLoad() override;

    void initBottomView() override;
    void agreeAction();
    void denyAction();
    void steptoNextView() override;

    const ui::ButtonPtr& ignoreBtn() const;
    const ui::ButtonPtr& agreeBtn() const;

private:
    // Hands the marked senders to the guide manager as accepted or denied and takes them off the grid.
    void answer(bool accept);
};

// The address-book step: the match screen with "跳过" and no way back; a finished match opens the
// recommended-friends step with the reply's people.
class KNMatchForGuideController : public KNBaseMatchAddressBookController {
public:
    static std::shared_ptr<KNMatchForGuideController> create() { return make<KNMatchForGuideController>(); }
    KNMatchForGuideController();

    void loadView() override;
    void viewDidLoad() override;
    // The skip button: the people of the first batch's "contact.whoUploadMe" as recommended friends, else the
    // recommended pages.
    void navBarRightBtnAction() override;

protected:
    void showResult(const base::Value& reply) override;
};

class KNRmdFriendsForGuideController : public KNUserGuideBaseViewController {
public:
    static constexpr std::string_view kTitle = "好友推荐";
    static constexpr std::string_view kEmptyText = "当前无好友推荐";

    static std::shared_ptr<KNRmdFriendsForGuideController> create(std::vector<base::Value> people);
    explicit KNRmdFriendsForGuideController(std::vector<base::Value> people);

    void loadView() override;
    void viewDidLoad() override;
    void initBottomView() override;

    // The marked people: invited by phone when they have a number, else added by id; with the mark set, those
    // with an id also as special focus.
    void addFriendAction();
    void focusAction();
    void steptoNextView() override;

    std::shared_ptr<KNGuideFriendsRecommendView> recommendView() const;
};

// "page/recommend", 50 pages a request; the rows are the reply's page entries.
class KNRmdPagesModel : public KNModel {
public:
    KNRmdPagesModel();
    void didFinishLoad(const base::Value& reply) override;
};

class KNRmdPagesForGuideController : public KNUserGuideBaseViewController,
                                     public KNModelDelegate,
                                     public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kTitle = "公共主页";
    static constexpr std::string_view kEmptyText = "很遗憾，没有找到公共主页~~";

    static std::shared_ptr<KNRmdPagesForGuideController> create();
    KNRmdPagesForGuideController();

    void initWithParams(const base::Value& params) override { (void)params; }
    void loadView() override;
    void initBottomView() override;

    void focusAction();
    void steptoNextView() override;

    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

    const std::shared_ptr<KNRmdPagesModel>& model() const { return model_; }
    std::shared_ptr<KNGuidePageBottomView> pageBottomView() const;

private:
    std::shared_ptr<KNRmdPagesModel> model_;
};
