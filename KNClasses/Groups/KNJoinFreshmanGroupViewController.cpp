/*
 * Offers a new student one group to join and then leads on to the next screen. The init methods
 * store the parameters and settle which group is offered, the one handed in or the first of a
 * fetched list; the labels are filled once both the views and the group are there, whichever comes
 * first. Next either applies for the group or skips that, and both ways meet in goNextWithResult,
 * which chooses the exit by join type. Requests and alerts report back through weakly bound
 * callbacks.
 */
#include "KNClasses/Groups/KNJoinFreshmanGroupViewController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/GroupsShared/KNGroupSquareManager.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCGetGuideRecommendRequest.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"

namespace {

using D = NSDictionaryKNAdditions;

gfx::ImagePtr freshmanImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

// The clear background lets the white box behind the labels show through.
std::shared_ptr<ui::Label> freshmanLabel(const gfx::Rect& frame, double size) {
    auto label = ui::Label::create(frame);
    label->setFont(gfx::Font::systemFont(size));
    label->setBackgroundColor(gfx::Color::clearColor());
    return label;
}

} // namespace

void KNJoinFreshmanGroupViewController::registerClass() {
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNJoinFreshmanGroupViewController>(std::string(kClassName)));
}

// No group is passed on, so this way in leads to the list request.
void KNJoinFreshmanGroupViewController::initWithParams(const base::Value& params) {
    // The feed's relation bar names its join type; the registration opens the step without one.
    initWithType(D::intForKey(params, "type", 0), params);
}

// A null group means that one has to be fetched. The fields are stored first because
// adjustGroupInfomation may start a request whose outcome leads to getRecommendList, which sends
// them. Missing numbers and coordinates become the text "0", a missing school name the empty text.
void KNJoinFreshmanGroupViewController::initWithType(int32_t joinType, const base::Value& params,
                                                     KNGroupItemPtr group) {
    joinGroupType_ = joinType;
    phoneNumber_ = D::stringForKey(params, "phoneNumber", "0");
    longitude_ = D::stringForKey(params, "lon", "0");
    latitude_ = D::stringForKey(params, "lat", "0");
    schoolName_ = D::stringForKey(params, "schoolName", "");
    schoolId_ = D::stringForKey(params, "schoolId", "0");
    groupItem_ = std::move(group);
    adjustGroupInfomation();
}

void KNJoinFreshmanGroupViewController::adjustGroupInfomation() {
    // Matches the picture loadView gives the button at first, so mark and picture start out in
    // step.
    isChooseButtonClicked_ = true;
    if (groupItem_) {
        refreshData();
        return;
    }
    showWaiting();
    // Shared by the empty list and the failed request: the member reads the message, and closing
    // it goes on without a join. It captures nothing, so the callbacks below can hold copies that
    // outlive this method.
    const auto goOnAfter = [](KNJoinFreshmanGroupViewController& screen, const std::string& title) {
        screen.alert_ = KVAlertView::alertViewWith(
            title, std::nullopt,
            base::bindWeak(&screen,
                           [](KNJoinFreshmanGroupViewController& self) { self.goNextWithResult(std::nullopt); }),
            KVAlertView::Block(nullptr));
        screen.alert_->show();
    };
    KNGroupSquareManager::sharedInstance()->getFreshmanRegisterGroupList(
        base::bindWeak(this,
                       [goOnAfter](KNJoinFreshmanGroupViewController& screen, std::vector<KNGroupItemPtr> groups) {
                           screen.hideWaiting();
                           if (groups.empty()) {
                               goOnAfter(screen, std::string(kNoGroupText));
                               return;
                           }
                           // Only the first group of the list is offered; the others are dropped.
                           screen.groupItem_ = groups.front();
                           screen.refreshData();
                       }),
        base::bindWeak(this,
                       [goOnAfter](KNJoinFreshmanGroupViewController& screen, const KNGroupReply::Answer& result) {
                           screen.hideWaiting();
                           goOnAfter(screen, KNGroupReply::text(result));
                       }));
}

void KNJoinFreshmanGroupViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    auto& skin = *KCResManager::sharedInstance();
    view()->setBackgroundColor(skin.colorForKey("FreshmanRegistListBackgroundColor").value_or(gfx::Color::white(0.94)));
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    // With a bar 44 points high the box runs from 64 to 154, and the next button, 30 below it,
    // starts at 184.
    auto infoView = ui::View::create(gfx::Rect(10, top + 20, 300, 90));
    infoView->setBackgroundColor(gfx::Color::whiteColor());
    infoView->layer()->setBorderWidth(1);
    infoView->layer()->setBorderColor(gfx::Color::grayColor());
    view()->addSubview(infoView);
    groupHeadImageView_ = ui::ImageView::create(gfx::Rect(10, 10, 70, 70));
    groupHeadImageView_->layer()->setBorderWidth(1);
    groupHeadImageView_->layer()->setBorderColor(gfx::Color::grayColor());
    infoView->addSubview(groupHeadImageView_);
    groupNameLable_ = freshmanLabel(gfx::Rect(92, 14, 150, 22), 17);
    infoView->addSubview(groupNameLable_);
    auto members = freshmanLabel(gfx::Rect(92, 50, 46, 20), 14);
    members->setText("成员：");
    infoView->addSubview(members);
    // Right-aligned up to x = 174, with the slash at 176 and the capacity from 186, so that 12 of
    // 500 reads as one text, "12/500", however many digits the first number has.
    currentCountLable_ = freshmanLabel(gfx::Rect(138, 50, 36, 20), 14);
    currentCountLable_->setTextAlignment(gfx::TextAlignment::Right);
    infoView->addSubview(currentCountLable_);
    auto slash = freshmanLabel(gfx::Rect(176, 50, 8, 20), 14);
    slash->setText("/");
    infoView->addSubview(slash);
    maxCountLable_ = freshmanLabel(gfx::Rect(186, 50, 50, 20), 14);
    infoView->addSubview(maxCountLable_);
    chooseButton_ = ui::Button::create(gfx::Rect(250, 30, 30, 30));
    chooseButton_->setBackgroundImage(freshmanImage("join-in_defaut_btn"));
    chooseButton_->setBackgroundImage(freshmanImage("join-in_pressed_btn"), ui::ControlStateHighlighted);
    chooseButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { chooseButtonClicked(); });
    infoView->addSubview(chooseButton_);
    nextButton_ = ui::Button::create(gfx::Rect(10, infoView->frame().maxY() + 30, 300, 44));
    nextButton_->setTitle("下一步");
    nextButton_->setTitleColor(gfx::Color::whiteColor());
    nextButton_->setBackgroundImage(freshmanImage("school_select_gonextbutton_bg"));
    nextButton_->setBackgroundImage(freshmanImage("school_select_gonextbutton_bg_hl"), ui::ControlStateHighlighted);
    nextButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { nextButtonClicked(); });
    view()->addSubview(nextButton_);
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
    // Shows a group that was handed in or arrived before the views existed; refreshData did
    // nothing then.
    refreshData();
}

void KNJoinFreshmanGroupViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    const auto bar = navBar();
    if (!bar) {
        return;
    }
    if (joinGroupType_ == 1) {
        // Presented on its own: back closes the modal screens.
        bar->clearBackBtn();
        bar->backButton()->setImage(freshmanImage("navigationbar_btn_back"), ui::ControlStateNormal);
        bar->backButton()->setImage(freshmanImage("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
        bar->backButton()->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { backButtonAction(); });
        bar->setBackButtonEnable(true);
    } else {
        // Type 2 may go back in the usual way. Any other type, such as the registration's 0, has
        // its back button disabled.
        bar->setBackButtonEnable(joinGroupType_ == 2);
    }
}

void KNJoinFreshmanGroupViewController::backButtonAction() {
    KNNavigation::dismissAllPresentModal(true);
}

// The name label stands for all the views: loadView makes every one of them before its own call
// here, so a missing label means it is too early to fill anything. Without a group the name is
// empty, both counts are 0 and the default picture is asked for.
void KNJoinFreshmanGroupViewController::refreshData() {
    if (!groupNameLable_) {
        return;
    }
    groupNameLable_->setText(groupItem_ ? groupItem_->groupName : std::string());
    currentCountLable_->setText(std::to_string(groupItem_ ? groupItem_->groupMemberCount : 0));
    maxCountLable_->setText(std::to_string(groupItem_ ? groupItem_->groupMemberCapacity : 0));
    UIImageViewWebCache::setImageWithURL(groupHeadImageView_, groupItem_ ? groupItem_->groupImageHeadUrl : "",
                                         freshmanImage("room_default_pic"));
}

// The mark flips even when there is no button yet. Only the normal picture follows it; the
// highlighted one from loadView stays.
void KNJoinFreshmanGroupViewController::chooseButtonClicked() {
    isChooseButtonClicked_ = !isChooseButtonClicked_;
    if (chooseButton_) {
        chooseButton_->setBackgroundImage(
            freshmanImage(isChooseButtonClicked_ ? "join-in_defaut_btn" : "join-in_ignor_btn"));
    }
}

void KNJoinFreshmanGroupViewController::nextButtonClicked() {
    // Without the mark, or without a group to apply for, no application is sent and the step
    // simply goes on.
    if (!isChooseButtonClicked_ || !groupItem_) {
        goNextWithResult(std::nullopt);
        return;
    }
    showWaiting();
    // One handler serves success and failure, because the answer itself says which it was and
    // goNextWithResult tells them apart.
    const auto answered = [](KNJoinFreshmanGroupViewController& screen, const KNGroupReply::Answer& result) {
        screen.hideWaiting();
        screen.goNextWithResult(result);
    };
    KNGroupManager::sharedInstance()->apply2JoinGroup(
        base::Value(base::Dictionary{{"groupid", base::Value(groupItem_->groupId)}}), "",
        base::bindWeak(this, answered), base::bindWeak(this, answered));
}

// The result has three states: nullopt means no application was made or its failure was already
// told, an answer with a value means it succeeded, and an answer without one means it failed. For
// example, type 1 with a value opens the chats, type 1 with nullopt closes the modal screens, type
// 2 closes them in both cases, and type 0 asks for recommended friends.
void KNJoinFreshmanGroupViewController::goNextWithResult(const std::optional<KNGroupReply::Answer>& result) {
    // A join that failed is told first; the step goes on once the member has read it.
    if (result && !result->has_value()) {
        const std::string message =
            KNGroupReply::text(*result).empty() ? std::string(kJoinFailedText) : KNGroupReply::text(*result);
        // Closing the alert calls this method again with nullopt, which passes the failure check,
        // so the message is shown once and the step moves on by its join type.
        alert_ = KVAlertView::alertViewWith(
            std::string(kJoinFailedText), message,
            base::bindWeak(this,
                           [](KNJoinFreshmanGroupViewController& screen) { screen.goNextWithResult(std::nullopt); }),
            KVAlertView::Block(nullptr));
        alert_->show();
        return;
    }
    if (joinGroupType_ == 1 || joinGroupType_ == 2) {
        if (joinGroupType_ == 1 && result && result->has_value()) {
            wentTo_ = "chats";
            KNNavigation::showIMNavigatorAnimated(true);
        } else {
            wentTo_ = "closed";
            KNNavigation::dismissAllPresentModal(true);
        }
        return;
    }
    getRecommendList();
}

// Both handlers are set before the request is sent. A failure shows its message and leaves the
// member on this screen, with wentTo_ unchanged.
void KNJoinFreshmanGroupViewController::getRecommendList() {
    showWaiting();
    recommendRequest_ = KCGetGuideRecommendRequest::create();
    recommendRequest_->setOnCompletion(base::bindWeak(this, [](KNJoinFreshmanGroupViewController& screen,
                                                               const base::Value& reply) {
        screen.hideWaiting();
        const base::Value& friends = reply["friends"];
        // A reply whose friends are missing, are no array or are an empty one finishes the
        // registration guide instead of opening an empty list.
        if (friends.isArray() && !friends.asArray().empty()) {
            screen.wentTo_ = "friends";
            KNNavigation::pushFromNavigation(screen.navigationController(), "KNSelectFriendsRecommendViewController",
                                             base::Value(base::Dictionary{{"friends", friends}}));
            return;
        }
        screen.wentTo_ = "main";
        KSShellAccounts::get()->finishRegGuide();
    }));
    recommendRequest_->setOnError(
        base::bindWeak(this, [](KNJoinFreshmanGroupViewController& screen, const KCError& error) {
            screen.hideWaiting();
            screen.showSimpleHUD(error.titleForError());
        }));
    // Latitude comes before longitude here, and both are plain texts, so the compiler wouldn't
    // notice a swap. The school id is kept as text and turned into a number only now; its default
    // "0" gives 0.
    recommendRequest_->getFriendsRecommendInfo(
        phoneNumber_, schoolName_, static_cast<int32_t>(base::text::longLongValue(schoolId_)), latitude_, longitude_);
}

void KNJoinFreshmanGroupViewController::showWaiting() {
    if (view()) {
        ui::HUD::showHUDAddedTo(view(), true);
    }
}

// Clears all HUDs on the view at once, so calls to showWaiting needn't be matched one by one.
void KNJoinFreshmanGroupViewController::hideWaiting() {
    if (view()) {
        ui::HUD::hideAllHUDsForView(*view(), true);
    }
}
