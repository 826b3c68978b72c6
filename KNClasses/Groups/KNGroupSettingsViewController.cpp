/*
 * Shows the settings rows for one group and sends the user's choices to KNGroupManager. The role
 * derived from the record's identity decides which rows loadSubViews creates and what the bottom
 * button does. The rows report back through the delegate methods, which send a request and touch
 * the shared record only once it succeeds, so a refused switch can be reset from the record. The
 * screen needs its group item before the view loads, and viewWillAppear rebuilds the rows when the
 * role has changed meanwhile.
 */
#include "KNClasses/Groups/KNGroupSettingsViewController.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/GroupsShared/KNGroupUtility.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/ui/NavigationController.h"

#include <array>
#include <utility>

namespace {

// Falls back to the system font at the same size when the named font is not installed, so the
// layout still gets a usable font.
gfx::Font heiti(double size) {
    return gfx::Font::fontWithName("Heiti SC", size).value_or(gfx::Font::systemFont(size));
}

} // namespace

// Keeps a pointer to the caller's record, not a copy, so changes made through either side are seen
// by both. The role is stored separately, as the one the rows are built for.
void KNGroupSettingsViewController::initWithGroupItem(KNGroupItemPtr item) {
    groupItem_ = std::move(item);
    eGroupProfileType_ = roleOf(groupItem_);
}

// Maps the record's identity to the role numbers used here; a null item is read as identity 0. The
// default branch gives unknown values the fewest rights.
int32_t KNGroupSettingsViewController::roleOf(const KNGroupItemPtr& item) {
    switch (item ? item->identity : 0) {
    case KNGroupItem::kOwner:
        return kOwner;
    case KNGroupItem::kAdministrator:
        return kAdministrator;
    case KNGroupItem::kMember:
        return kMember;
    default:
        // Not a member, or an identity the client does not know: never the owner's rows.
        return kOutsider;
    }
}

void KNGroupSettingsViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    loadSubViews();
}

void KNGroupSettingsViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    // A hand-over in the member list changed the shared record: the rows follow the new role.
    if (const int32_t role = roleOf(groupItem_); role != eGroupProfileType_) {
        // Must be set before loadSubViews, which reads it to choose the rows and the button title.
        eGroupProfileType_ = role;
        loadSubViews();
    }
}

// Can run repeatedly: it takes the old rows off the view and builds new ones from the record and
// the current role. With a navigation bar ending at 64, the switch spans 81 to 126. For an owner
// the visibility row spans 141 to 186, its text ends at 219, the report row ends at 264 and the
// button starts at 279. For others the report row moves up to 141 and the button to 201.
void KNGroupSettingsViewController::loadSubViews() {
    for (const ui::ViewPtr& row :
         std::array<ui::ViewPtr, 5>{messageSwitchView_, openView_, openDescription_, reportView_, userActionButton_}) {
        // On the first build the pointers are still null.
        if (row) {
            row->removeFromSuperview();
        }
    }
    // Only the owner's branch below creates these two. Without the reset, a former owner's screen
    // would keep pointers to rows that are no longer shown. The other rows are simply overwritten.
    openView_.reset();
    openDescription_.reset();
    setTitle(std::string(kTitle));
    auto& skin = *KCResManager::sharedInstance();
    view()->setBackgroundColor(skin.colorForKey("groupProfileBackgroundColor").value_or(gfx::Color::white(0.94)));
    // The title and background are already set, so a screen without a group stays empty but
    // styled.
    if (!groupItem_) {
        return;
    }
    // The cast takes two steps because KNProfileUpdateProtocol is a separate base class: first
    // down to this class, then up to the protocol. The screen must already be owned by a
    // shared_ptr for shared_from_this to work, so this cannot run from a constructor.
    const auto delegate = std::static_pointer_cast<KNProfileUpdateProtocol>(
        std::static_pointer_cast<KNGroupSettingsViewController>(shared_from_this()));
    const double top = navBar() ? navBar()->frame().maxY() : KNNavigationBar::kBarHeight;

    messageSwitchView_ = KNCommonGroupView::initWithGroupItem<KNGroupMessageSwitch>(
        groupItem_, gfx::Rect(10, top + 17, 300, 45), groupItem_->groupType);
    messageSwitchView_->setDelegate(delegate);
    view()->addSubview(messageSwitchView_);
    double y = messageSwitchView_->frame().maxY() + 15;

    if (eGroupProfileType_ == kOwner) {
        openView_ = KNCommonGroupView::initWithGroupItem<KNGroupOpenView>(groupItem_, gfx::Rect(10, y, 300, 45),
                                                                          groupItem_->groupType);
        openView_->setDelegate(delegate);
        view()->addSubview(openView_);
        openDescription_ = ui::Label::create(gfx::Rect(10, openView_->frame().maxY(), 300, 33));
        openDescription_->setFont(heiti(13));
        openDescription_->setTextColor(skin.colorForKey("colorGroupContent").value_or(gfx::Color::grayColor()));
        openDescription_->setBackgroundColor(gfx::Color::clearColor());
        openDescription_->setText(std::string(kOpenDescription));
        view()->addSubview(openDescription_);
        // Moves the next row below the description. Without an owner's rows, y stays 15 points
        // under the message switch.
        y = openDescription_->frame().maxY();
    }

    reportView_ = KNCommonGroupView::initWithGroupItem<KNGroupReportView>(groupItem_, gfx::Rect(10, y, 300, 45),
                                                                          groupItem_->groupType);
    reportView_->setDelegate(delegate);
    view()->addSubview(reportView_);

    userActionButton_ = ui::Button::create(gfx::Rect(10, reportView_->frame().maxY() + 15, 300, 45));
    userActionButton_->setTitleColor(gfx::Color::whiteColor());
    userActionButton_->titleLabel()->setFont(heiti(18));
    userActionButton_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_red_button"));
    userActionButton_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_red_button_hl"), ui::ControlStateHighlighted);
    // An owner with a member count of 1 sees the dissolve title, with 2 or more the hand-over
    // title. userProfileActionButtonClicked repeats these tests, so change both together or the
    // title will not match the action.
    const std::string_view title = eGroupProfileType_ != kOwner       ? kQuitTitle
                                   : groupItem_->groupMemberCount < 2 ? kDismissTitle
                                                                      : kTransferTitle;
    userActionButton_->setTitle(std::string(title));
    userActionButton_->addTarget(this, ui::ControlEventTouchUpInside,
                                 [this](ui::Control&) { userProfileActionButtonClicked(); });
    view()->addSubview(userActionButton_);
}

// --- Notices and visibility

void KNGroupSettingsViewController::updateGroupMessageStatus(bool on) {
    if (!groupItem_) {
        return;
    }
    // The callbacks hold the record themselves, so it stays alive until the answer arrives.
    const auto group = groupItem_;
    // The request and the record use the same values, 1 for on and 2 for off.
    const int32_t type = on ? 1 : 2;
    // The success callback needs only the record, so the new setting is stored even if the screen
    // has closed. The failure callback needs the screen and is bound weakly.
    KNGroupManager::sharedInstance()->setGroupMessageNotifyType(
        group->groupId, type, [group, type](const KNGroupReply::Answer&) { group->messageNotifyType = type; },
        base::bindWeak(this, [group](KNGroupSettingsViewController& self, const KNGroupReply::Answer& result) {
            // The server's own text is preferred; the fixed message fills in when the answer has
            // none.
            self.showHudMessage(KNGroupReply::text(result).empty() ? std::string(kNotifyFailedText)
                                                                   : KNGroupReply::text(result));
            // The switch shows what the record keeps.
            if (self.messageSwitchView_) {
                self.messageSwitchView_->updateSubviewContent(group);
            }
        }));
}

// The user has already moved the switch when this runs, so a refusal has to move it back. For
// example, a public group has state 1; switching it off and being refused leaves the state at 1,
// and the switch returns to on.
void KNGroupSettingsViewController::setGroupVisualStatus(bool visible) {
    if (!groupItem_) {
        return;
    }
    const auto group = groupItem_;
    // Shared by both callbacks, because a refusal can arrive through either. It reads the state
    // when it runs, not when the request was sent.
    const auto refused = [group](KNGroupSettingsViewController& self) {
        // The row exists only for an owner, and a rebuild may have removed it before the answer
        // came.
        if (self.openView_) {
            self.openView_->setSwitchStatusTo(group->groupVisibleState == 1);
        }
        self.showHudMessage(std::string(kVisibleFailedText));
    };
    // bindWeak would tie the whole success callback to the screen. Holding the weak pointer
    // directly lets the record be updated without the screen, which is locked only to show a
    // refusal.
    const std::weak_ptr<KNGroupSettingsViewController> weak =
        std::static_pointer_cast<KNGroupSettingsViewController>(shared_from_this());
    KNGroupManager::sharedInstance()->setGroupVisualState(
        group->groupId, visible,
        [weak, group, visible, refused](const KNGroupReply::Answer& result) {
            // Only the server's success code changes the group; any other answer is a refusal.
            if (result.has_value()) {
                group->groupVisibleState = visible ? 1 : 0;
            } else if (const auto self = weak.lock()) {
                refused(*self);
            }
        },
        base::bindWeak(this,
                       [refused](KNGroupSettingsViewController& self, const KNGroupReply::Answer&) { refused(self); }));
}

// --- Report

void KNGroupSettingsViewController::showReportActionSheet() {
    auto& sheet = reportSheet_;
    sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    // The texts are string literals in a static table, so the views captured by the button
    // callbacks stay valid after this method returns. Tapping the first button calls
    // reportWithType with 1 and its text.
    static constexpr std::array<std::pair<int32_t, std::string_view>, 4> kReasons{
        {{1, "虚假信息"}, {2, "色情内容"}, {3, "敏感信息"}, {4, "非法活动"}}};
    for (const auto& [type, reason] : kReasons) {
        sheet->addButtonWithTitle(std::string(reason),
                                  base::bindWeak(this, [type, reason](KNGroupSettingsViewController& self) {
                                      self.reportWithType(type, std::string(reason));
                                  }));
    }
    sheet->setCancelButtonWithTitle(std::string(KVAlertView::kCancelTitle), nullptr);
    sheet->showInView(view(), true);
}

void KNGroupSettingsViewController::reportWithType(int32_t type, const std::string& reason) {
    if (!groupItem_) {
        return;
    }
    // One callback serves success and failure alike, since both only show the text that came with
    // the answer.
    const auto shown =
        base::bindWeak(this, [](KNGroupSettingsViewController& self, const KNGroupReply::Answer& result) {
            self.showHudMessage(KNGroupReply::text(result));
        });
    // The report identifies the group alone; the member and message ids are sent as 0.
    KNGroupManager::sharedInstance()->reportGroupWithDict(
        base::Value(base::Dictionary{{"group_id", base::Value(int64_t{groupItem_->groupId})},
                                     {"type", base::Value(int64_t{type})},
                                     {"reason", base::Value(reason)},
                                     {"member_id", base::Value(int64_t{0})},
                                     {"message_id", base::Value(int64_t{0})}}),
        shown, shown);
}

// --- Leaving, handing over, dissolving

void KNGroupSettingsViewController::userProfileActionButtonClicked() {
    if (!groupItem_) {
        return;
    }
    if (eGroupProfileType_ != kOwner) {
        confirm(kQuitQuestion, &KNGroupSettingsViewController::quitGroup);
        return;
    }
    if (groupItem_->groupMemberCount < 2) {
        confirm(kDismissQuestion, &KNGroupSettingsViewController::dismissGroup);
        return;
    }
    auto list = KNBaseViewController::make<KNGroupMembersListViewController>();
    // The list gets the same record, which is how viewWillAppear can notice the new role when the
    // user comes back.
    list->init(KNGroupMembersListViewController::kTransferMode, groupItem_);
    list->setProfileDelegate(std::static_pointer_cast<KNGroupMembersListViewControllerDelegate>(
        std::static_pointer_cast<KNGroupSettingsViewController>(shared_from_this())));
    // Without a navigation controller nothing is shown, and the new list is released when this
    // method ends.
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(list, true);
    }
}

// Runs the given member function only if the user agrees; cancelling does nothing. The action
// travels as a member pointer and is called on the screen from the weak binding, so the alert does
// not keep the screen alive. alert_ holds the latest question.
void KNGroupSettingsViewController::confirm(std::string_view question,
                                            void (KNGroupSettingsViewController::*action)()) {
    alert_ = KVAlertView::alertViewWith(
        std::string(question), std::nullopt,
        base::bindWeak(this, [action](KNGroupSettingsViewController& self) { (self.*action)(); }), [] {});
    alert_->show();
}

void KNGroupSettingsViewController::quitGroup() {
    if (!groupItem_) {
        return;
    }
    const auto group = groupItem_;
    KNGroupManager::sharedInstance()->leaveGroup(
        group->groupId,
        base::bindWeak(this,
                       [group](KNGroupSettingsViewController& self, const KNGroupReply::Answer&) {
                           // Posted before the record changes, so an observer called at once still
                           // finds the old membership in it. Keep this order if observers depend
                           // on that.
                           base::NotificationCenter::defaultCenter().post(std::string(kQuitGroupNotification), group);
                           group->hasAlreadyJoined = false;
                           group->identity = 4;
                           // The message goes on this screen's view, before the screen is popped.
                           KNGroupUtility::showHudMessage(self.view(), std::string(kQuitDoneText));
                           if (const auto navigation = self.navigationController()) {
                               navigation->popViewControllerAnimated(true);
                           }
                       }),
        base::bindWeak(this, [](KNGroupSettingsViewController& self, const KNGroupReply::Answer& result) {
            self.showHudMessage(KNGroupReply::text(result).empty() ? std::string(kQuitFailedText)
                                                                   : KNGroupReply::text(result));
        }));
}

// Dissolves the group after confirmation. A refusal may come through either callback, so both lead
// to the same failure message.
void KNGroupSettingsViewController::dismissGroup() {
    if (!groupItem_) {
        return;
    }
    const auto group = groupItem_;
    // Bound weakly, so it can be copied into both callbacks without keeping the screen alive.
    const auto failed = base::bindWeak(
        this, [](KNGroupSettingsViewController& self) { self.showHudMessage(std::string(kDismissFailedText)); });
    KNGroupManager::sharedInstance()->dismissGroupWithGroupId(
        group->groupId,
        [group, failed](const KNGroupReply::Answer& result) {
            // Only the server's success code dissolves the group.
            if (!result.has_value()) {
                failed();
                return;
            }
            base::NotificationCenter::defaultCenter().post(std::string(KNGroupManager::kDismissGroupNotification),
                                                           group);
            KNNavigation::showIMNavigatorAnimated(true);
        },
        [failed](const KNGroupReply::Answer&) { failed(); });
}

// Places every message from this class's failure and report paths on the screen's own view.
void KNGroupSettingsViewController::showHudMessage(const std::string& text) {
    KNGroupUtility::showHudMessage(view(), text);
}
