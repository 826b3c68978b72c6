/*
 * Drives a two-screen school form whose choices are kept as texts until the next button turns them
 * into one save request. The first screen opens a school search and a department list, and each
 * hands its choice back through a callback that stores it and retitles a button. A school has to
 * be chosen before departments can be fetched or anything saved, and a new school drops the
 * department. Saving is a chain of asynchronous requests in which one success callback starts the
 * next call, under a waiting HUD that stays up until the chain ends or fails. The register type
 * picks the chain, and wentTo_ records where it led.
 */
#include "KNClasses/Groups/KNFreshManSelectSchoolViewController.h"

#include "KNClasses/Floors/GroupsShared/KNGroupCreationManager.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/GroupsShared/KNGroupSquareManager.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNSchoolSearchScreen.h"
#include "KNClasses/Groups/KNJoinFreshmanGroupViewController.h"
#include "KNClasses/Groups/KNSelectGroupAndFriendsRecommendViewController.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"

namespace {

using D = NSDictionaryKNAdditions;

// The highlighted picture is found by adding "_hl" to the background key, so
// "school_select_button_bg" also needs "school_select_button_bg_hl" in the skin. The title colour
// falls back to dark grey when the skin has no entry for it.
std::shared_ptr<ui::Button> stepButton(const gfx::Rect& frame, std::string title, std::string_view background) {
    auto button = ui::Button::create(frame);
    button->setTitle(std::move(title));
    button->setTitleColor(KCResManager::sharedInstance()
                              ->colorForKey("registerSelectSchoolButton")
                              .value_or(gfx::Color::darkGrayColor()));
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(background));
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(std::string(background) + "_hl"),
                               ui::ControlStateHighlighted);
    return button;
}

// The clear background is set once, when a cell is made, but the text on each call, because a
// dequeued cell still carries the text of the row it showed before.
ui::TableViewCellPtr plainRow(ui::TableView& tableView, const std::string& text) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("SelectDepartmentCell");
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "SelectDepartmentCell");
        cell->setBackgroundColor(gfx::Color::clearColor());
    }
    cell->textLabel()->setText(text);
    return cell;
}

} // namespace

// --- The step

void KNFreshManSelectSchoolViewController::registerClass() {
    // Registered under kClassName, so the step can be made from its name alone, the same way
    // selectSchoolAction makes the school search.
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNFreshManSelectSchoolViewController>(std::string(kClassName)));
}

// Missing keys get defaults, and the register type is put back to 0 before "type" is read, so a
// second call without a type does not keep the earlier one.
void KNFreshManSelectSchoolViewController::initWithParams(const base::Value& params) {
    phoneNumber_ = D::stringForKey(params, "phoneNumber", "0");
    lon_ = D::stringForKey(params, "lon", "0");
    lat_ = D::stringForKey(params, "lat", "0");
    realName_ = D::stringForKey(params, "realName", "");
    registerType_ = 0;
    // The feed's relation bar names its register type; the registration opens the step without one.
    if (const int32_t type = D::intForKey(params, "type", 0); type != 0) {
        // A type other than 0 goes through initWithRegisterType and therefore also sets the
        // freshman setting; with type 0 this method leaves that setting alone.
        initWithRegisterType(type);
    }
}

void KNFreshManSelectSchoolViewController::initWithRegisterType(int32_t registerType) {
    registerType_ = registerType;
    KNSettingManager::setUserRegisterIsFreshman(true);
}

void KNFreshManSelectSchoolViewController::loadView() {
    KNNavigationViewController::loadView();
    // The controls hang below the navigation bar, or below its standard height when there is no
    // bar. With a bar 44 high the three buttons start at 74, 134 and 214; each is 44 high, which
    // leaves a gap of 16 between the two choices and a wider one of 36 before the next button.
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    schoolNameButton_ = stepButton(gfx::Rect(20, top + 30, 280, 44), "选择学校", "school_select_button_bg");
    schoolNameButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { selectSchoolAction(); });
    view()->addSubview(schoolNameButton_);
    departmentButton_ =
        stepButton(gfx::Rect(20, top + 90, 280, 44), std::string(kDepartmentTitle), "school_select_button_bg");
    departmentButton_->addTarget(this, ui::ControlEventTouchUpInside,
                                 [this](ui::Control&) { selectDepartmentAction(); });
    view()->addSubview(departmentButton_);
    nextButton_ = stepButton(gfx::Rect(20, top + 170, 280, 44), "下一步", "school_select_gonextbutton_bg");
    // Replaces the skin colour that stepButton has just set, so it has to come after that call.
    nextButton_->setTitleColor(gfx::Color::whiteColor());
    nextButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { nextAction(); });
    view()->addSubview(nextButton_);
    // The buttons were added after the bar and would lie above it where they overlap, so the bar
    // is raised last.
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
}

// Runs at each appearance, also on coming back from the search or the department list, so title,
// background and back button are set again each time.
void KNFreshManSelectSchoolViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(KCResManager::sharedInstance()
                                   ->colorForKey("FreshmanRegistListBackgroundColor")
                                   .value_or(gfx::Color::white(0.94)));
    // Other register types keep the back button as the base class set it up. For types 1 and 2 the
    // old setup is cleared first, then the pictures and the new action are put on.
    if ((registerType_ == 1 || registerType_ == 2) && navBar()) {
        // Presented on its own: back closes the modal screens.
        navBar()->clearBackBtn();
        auto& skin = *KCResManager::sharedInstance();
        navBar()->backButton()->setImage(skin.imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
        navBar()->backButton()->setImage(skin.imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
        navBar()->backButton()->addTarget(this, ui::ControlEventTouchUpInside,
                                          [](ui::Control&) { KNNavigation::dismissAllPresentModal(true); });
        navBar()->setBackButtonEnable(true);
    }
}

void KNFreshManSelectSchoolViewController::schoolChosen(const std::string& name, const std::string& id) {
    schoolName_ = name;
    schoolId_ = id;
    // A department belongs to one university, so a new school empties both department fields and
    // gives the button its prompt back. Without this, nextAction would send the old department's
    // id with the new school's.
    departmentName_.clear();
    departmentId_.clear();
    // The two choice buttons are made together in loadView, so testing one covers both. Before the
    // view is loaded only the fields change.
    if (schoolNameButton_) {
        schoolNameButton_->setTitle(name);
        departmentButton_->setTitle(std::string(kDepartmentTitle));
    }
}

void KNFreshManSelectSchoolViewController::departmentChosen(const std::string& name, const std::string& id) {
    departmentName_ = name;
    departmentId_ = id;
    if (departmentButton_) {
        departmentButton_->setTitle(name);
    }
}

void KNFreshManSelectSchoolViewController::selectSchoolAction() {
    // The registration's school search, made by its class name; it goes back by itself once a school is chosen.
    const KNControllerClass* searchClass = KNControllerFactory::classNamed(KNSchoolSearchScreen::kClassName);
    // The class may be unregistered or have no maker; either gives a null screen, the cast then
    // gives null too, and the tap does nothing.
    auto screen = searchClass && searchClass->make ? searchClass->make() : nullptr;
    const auto search = std::dynamic_pointer_cast<KNSchoolSearchScreen>(screen);
    const auto navigation = navigationController();
    if (!search || !navigation) {
        return;
    }
    // The finish block is set before the push, so the search can report from the moment it is
    // visible. Its name and id go to schoolChosen, which also resets the department.
    search->initWithFinishBlock(
        base::bindWeak(this, [](KNFreshManSelectSchoolViewController& step, const std::string& name,
                                const std::string& id) { step.schoolChosen(name, id); }));
    navigation->pushViewController(screen, true);
}

void KNFreshManSelectSchoolViewController::selectDepartmentAction() {
    // The list is fetched by school id, so without one there is nothing to ask for. Any waiting
    // HUD is taken down before the prompt is shown.
    if (schoolId_.empty()) {
        hideWaiting();
        showSimpleHUD(std::string(kNoSchoolText));
        return;
    }
    showWaiting();
    // The id is kept as text and narrowed to 32 bits for the request, so "1001" is sent as 1001.
    // The reply arrives later, when this method has already returned.
    KNGroupCreationManager::sharedInstance()->getDepartmentList(
        static_cast<int32_t>(base::text::longLongValue(schoolId_)),
        base::bindWeak(this,
                       [](KNFreshManSelectSchoolViewController& step, std::vector<KNGroupSchoolDepartmentItem> list) {
                           // hideWaiting takes down all HUDs on the view, so it runs before the
                           // message for an empty list, not after it.
                           step.hideWaiting();
                           if (list.empty()) {
                               step.showSimpleHUD(std::string(kNoDepartmentText));
                               return;
                           }
                           auto departments = KNBaseViewController::make<KNFreshmanSelectDepartmentViewController>();
                           // The school name is passed on for the list's header. The inner
                           // callback is bound to the step again and leads the choice to
                           // departmentChosen.
                           departments->initWithSchoolName(
                               step.schoolName_, std::move(list),
                               base::bindWeak(&step,
                                              [](KNFreshManSelectSchoolViewController& self, const std::string& name,
                                                 const std::string& id) { self.departmentChosen(name, id); }));
                           // If the step is no longer in a navigation controller when the reply
                           // comes, the new list is simply dropped.
                           if (const auto navigation = step.navigationController()) {
                               navigation->pushViewController(departments, true);
                           }
                       }),
        base::bindWeak(this, [](KNFreshManSelectSchoolViewController& step, const KNGroupReply::Answer& result) {
            step.failed(result);
        }));
}

void KNFreshManSelectSchoolViewController::nextAction() {
    // Only the school is required; a department may be left out, and its name then goes out empty.
    // Both the id and the name of the school are checked because both are sent.
    if (schoolId_.empty() || schoolName_.empty()) {
        hideWaiting();
        showSimpleHUD(std::string(kNoSchoolText));
        return;
    }
    // This HUD covers the whole chain of requests. It comes down in failed, or at the end of
    // saveUniversity or goNextByRegisterWay.
    showWaiting();
    KNGroupUpdateUserInfoItem info;
    info.departmentId = static_cast<int32_t>(base::text::longLongValue(departmentId_));
    info.departmentName = departmentName_;
    info.universityName = schoolName_;
    info.universityId = static_cast<int32_t>(base::text::longLongValue(schoolId_));
    info.userName = realName_;
    // Types 1 and 2 skip the base info request and save the university alone. Any other type saves
    // the base info first and continues below.
    if (registerType_ == 1 || registerType_ == 2) {
        saveUniversity(info);
        return;
    }
    const auto manager = KNGroupCreationManager::sharedInstance();
    // The name and school first; a second save of them (26003) counts as done.
    const auto then = [info](KNFreshManSelectSchoolViewController& step) {
        // The second request, started from either callback of the first. The info is captured by
        // value because nextAction has returned, and its local is gone, by the time a reply
        // arrives.
        KNGroupCreationManager::sharedInstance()->completeFreshmanUniversityInfo(
            info,
            base::bindWeak(&step, [](KNFreshManSelectSchoolViewController& self,
                                     const KNGroupReply::Answer&) { self.goNextByRegisterWay(); }),
            base::bindWeak(&step, [](KNFreshManSelectSchoolViewController& self, const KNGroupReply::Answer& result) {
                self.failed(result);
            }));
    };
    manager->completeRegisterUserBaseInfo(
        info,
        base::bindWeak(this,
                       [then](KNFreshManSelectSchoolViewController& step, const KNGroupReply::Answer&) { then(step); }),
        base::bindWeak(this, [then](KNFreshManSelectSchoolViewController& step, const KNGroupReply::Answer& result) {
            // Code 26003 goes on to the university request just as a success does. Any other code
            // stops the chain here: its text is shown and the university is not sent.
            if (KNGroupReply::code(result) == 26003) {
                then(step);
            } else {
                step.failed(result);
            }
        }));
}

// Three stages, each started by the success of the one before: save the university, fetch the
// freshman groups, then open the offer or close the modal screens.
void KNFreshManSelectSchoolViewController::saveUniversity(const KNGroupUpdateUserInfoItem& info) {
    KNGroupCreationManager::sharedInstance()->completeFreshmanUniversityInfo(
        info,
        base::bindWeak(
            this,
            [](KNFreshManSelectSchoolViewController& step, const KNGroupReply::Answer&) {
                KNGroupSquareManager::sharedInstance()->getFreshmanRegisterGroupList(
                    base::bindWeak(&step,
                                   [](KNFreshManSelectSchoolViewController& self, std::vector<KNGroupItemPtr> groups) {
                                       self.hideWaiting();
                                       // With no group there is nothing to offer, so the flow
                                       // ends. The check also guarantees that groups.front() below
                                       // has an element.
                                       if (groups.empty()) {
                                           self.wentTo_ = "closed";
                                           KNNavigation::dismissAllPresentModal(true);
                                           return;
                                       }
                                       auto offer = KNBaseViewController::make<KNJoinFreshmanGroupViewController>();
                                       // Only the first group of the list is offered. The school
                                       // id is passed on as text here, while goNextByRegisterWay
                                       // sends it as a number.
                                       offer->initWithType(
                                           self.registerType_,
                                           base::Value(base::Dictionary{{"phoneNumber", base::Value(self.phoneNumber_)},
                                                                        {"schoolName", base::Value(self.schoolName_)},
                                                                        {"schoolId", base::Value(self.schoolId_)},
                                                                        {"lat", base::Value(self.lat_)},
                                                                        {"lon", base::Value(self.lon_)}}),
                                           groups.front());
                                       // Set before the navigation controller is looked up, so it
                                       // reads "offer" even if there is none to push on.
                                       self.wentTo_ = "offer";
                                       if (const auto navigation = self.navigationController()) {
                                           navigation->pushViewController(offer, true);
                                       }
                                   }),
                    base::bindWeak(&step, [](KNFreshManSelectSchoolViewController& self, const KNGroupReply::Answer&) {
                        // The university is already saved at this point, so a failed group request
                        // shows no error and ends like an empty list.
                        self.hideWaiting();
                        self.wentTo_ = "closed";
                        KNNavigation::dismissAllPresentModal(true);
                    }));
            }),
        base::bindWeak(this, [](KNFreshManSelectSchoolViewController& step, const KNGroupReply::Answer& result) {
            // Here nothing has been saved yet, so the user stays on the step with the error text
            // and can press the next button again.
            step.failed(result);
        }));
}

void KNFreshManSelectSchoolViewController::goNextByRegisterWay() {
    // The type sent here is a fixed 1 and not registerType_, which is neither 1 nor 2 on this
    // path.
    base::Dictionary params{{"type", base::Value(1)},
                            {"phone_no", base::Value(phoneNumber_)},
                            {"school_name", base::Value(schoolName_)},
                            {"school_id", base::Value(base::text::longLongValue(schoolId_))},
                            {"page_size", base::Value(15)},
                            {"uniq_id", base::Value(UIDeviceIdentifierAddition::macAddress())},
                            {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}};
    // The position goes out only when both halves are non-empty, each half under two keys with the
    // same value.
    if (!lat_.empty() && !lon_.empty()) {
        params.set("lat_gps", base::Value(lat_));
        params.set("latitude", base::Value(lat_));
        params.set("lon_gps", base::Value(lon_));
        params.set("longitude", base::Value(lon_));
    }
    // The shared ending for an empty recommendation and for a failed request. Name and school are
    // saved by then, so a missing recommendation does not hold up the registration: the guide is
    // finished without an error message.
    const auto toMain = [](KNFreshManSelectSchoolViewController& step) {
        step.hideWaiting();
        step.wentTo_ = "main";
        KSShellAccounts::get()->finishRegGuide();
    };
    KNGroupSquareManager::sharedInstance()->getFreshmanRecommendGroupAndFriends(
        params,
        base::bindWeak(this,
                       [toMain](KNFreshManSelectSchoolViewController& step, const base::Value& reply) {
                           const auto& groups = reply["groups_recommend"]["group_list"].asArray();
                           const auto& friends = reply["friends_recommend"]["friends"].asArray();
                           // Both lists must be empty to skip the screen. With no groups and three
                           // friends it is still opened, with an empty group list.
                           if (groups.empty() && friends.empty()) {
                               toMain(step);
                               return;
                           }
                           step.hideWaiting();
                           auto recommended =
                               KNBaseViewController::make<KNSelectGroupAndFriendsRecommendViewController>();
                           recommended->initWithRecommendGroups(groups.toArray(), friends.toArray());
                           // As with "offer", this is recorded whether or not there is a
                           // navigation controller to push on.
                           step.wentTo_ = "recommended";
                           if (const auto navigation = step.navigationController()) {
                               navigation->pushViewController(recommended, true);
                           }
                       }),
        base::bindWeak(
            this, [toMain](KNFreshManSelectSchoolViewController& step, const KNGroupReply::Answer&) { toMain(step); }));
}

// The common end for failed requests the user should hear about. It clears the HUD before showing
// the reply's text and does not navigate, so the chosen school and department stay for another
// try.
void KNFreshManSelectSchoolViewController::failed(const KNGroupReply::Answer& result) {
    hideWaiting();
    showSimpleHUD(KNGroupReply::text(result));
}

void KNFreshManSelectSchoolViewController::showWaiting() {
    if (view()) {
        auto hud = ui::HUD::showHUDAddedTo(view(), true);
        // A hidden HUD leaves the view altogether, so repeated requests do not pile up hidden
        // ones.
        hud->setRemoveFromSuperViewOnHide(true);
    }
}

// Takes down all HUDs on the view at once, so it needs no matching showWaiting; the early exits of
// selectDepartmentAction and nextAction call it without one. Without a view it does nothing.
void KNFreshManSelectSchoolViewController::hideWaiting() {
    if (view()) {
        ui::HUD::hideAllHUDsForView(*view(), false);
    }
}

// --- Departments

void KNFreshmanSelectDepartmentViewController::initWithSchoolName(std::string schoolName,
                                                                  std::vector<KNGroupSchoolDepartmentItem> departments,
                                                                  Finished finished) {
    schoolName_ = std::move(schoolName);
    tableViewDataArray_ = std::move(departments);
    // An entry with no name or with id 0 is shown as kOtherDepartment, but its id is kept. An
    // entry with id 12 and an empty name is listed under that title and still hands back "12"; one
    // with id 0 loses its own name and hands back "0".
    for (auto& department : tableViewDataArray_) {
        if (department.departmentName.empty() || department.departmentId == 0) {
            department.departmentName = std::string(kOtherDepartment);
        }
    }
    finishBlock_ = std::move(finished);
}

void KNFreshmanSelectDepartmentViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle("选择院系");
    const auto colour =
        KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::white(0.95));
    view()->setBackgroundColor(colour);
    const gfx::Size screen = gfx::Screen::size();
    // The table starts at 44, and its height is the screen's less 64, so it ends 20 above the
    // bottom edge. On a 320 by 480 screen it is 315 wide with 2.5 free at each side, and reaches
    // from 44 to 460.
    tableView_ =
        ui::TableView::create(gfx::Rect(2.5, 44, screen.width - 5, screen.height - 64), ui::TableViewStyle::Grouped);
    tableView_->setBackgroundColor(colour);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // shared_from_this needs a shared_ptr that already owns the controller, so the view must not
    // be loaded from a constructor.
    const auto self = std::static_pointer_cast<KNFreshmanSelectDepartmentViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);
    // The table was added last and would cover the bar where they overlap.
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
}

int KNFreshmanSelectDepartmentViewController::numberOfRowsInSection(ui::TableView&, int) {
    // The section is ignored: all departments form one list, in the order they were handed in.
    return static_cast<int>(tableViewDataArray_.size());
}

ui::TableViewCellPtr KNFreshmanSelectDepartmentViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                     const ui::IndexPath& indexPath) {
    // at throws on a row outside the list instead of reading past its end.
    return plainRow(tableView, tableViewDataArray_.at(static_cast<size_t>(indexPath.row)).departmentName);
}

std::optional<std::string> KNFreshmanSelectDepartmentViewController::titleForHeaderInSection(ui::TableView&, int) {
    // Without a school name the sentence would have a gap, so no header is given at all.
    if (schoolName_.empty()) {
        return std::nullopt;
    }
    return "请选择你在 " + schoolName_ + " 的院系：";
}

std::optional<double> KNFreshmanSelectDepartmentViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                        const ui::IndexPath&) {
    return 43;
}

// The choice is handed back before the pop, so the step's button already carries the department's
// name when that screen returns. The pop happens even when no finish block was set.
void KNFreshmanSelectDepartmentViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto& department = tableViewDataArray_.at(static_cast<size_t>(indexPath.row));
    if (finishBlock_) {
        // The id travels as text and nextAction turns it back into a number: 12 becomes "12" and
        // is sent as 12. The name is the one shown in the row, so a renamed entry hands back
        // kOtherDepartment.
        finishBlock_(department.departmentName, std::to_string(department.departmentId));
    }
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}
