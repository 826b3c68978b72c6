/*
 * Runs a group's home page around one record, aGroupItem_, and one viewer type,
 * eGroupProfileType_. reloadContentView asks for the record; the answer sets the type from the
 * record's identity, builds the blocks for it and then asks for the member heads. Taps in the
 * blocks come back to the page as delegate calls and mostly push another screen. Those screens
 * report through a listener that holds the page weakly, and the reports patch the record and the
 * affected block instead of loading again, except after a handover.
 */
#include "KNClasses/Groups/KNGroupMainProfileViewController.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/GroupsShared/KNGroupUtility.h"
#include "KNClasses/Floors/PhotosShared/KNHeadPhotoViewing.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Groups/KNGroupLoactionViewController.h"
#include "KNClasses/Groups/KNGroupQRController.h"
#include "KNClasses/Groups/KNGroupSettingsViewController.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatSession.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"

namespace {

// The system counters' session and public accounts cannot take a recommendation.
bool groupPageRecommendable(const std::string& target, uint32_t groupId) {
    if (target == "99999999") {
        return false;
    }
    const int64_t id = base::text::longLongValue(target);
    // Public accounts run from 630000001 to 639999999: 630000001 gives 0, which is below 9999999,
    // while 640000000 gives 9999999 and falls outside.
    const bool publicAccount = id >= 630000001 && id - 630000001 < 9999999;
    return !publicAccount && id != static_cast<int64_t>(groupId);
}

} // namespace

void KNGroupMainProfileViewController::registerClass() {
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNGroupMainProfileViewController>(std::string(kClassName)));
}

// What the page's editors and pickers report back, handed to the page while it lives.
class KNGroupMainProfileListener final : public KNGroupProfileNameDelegate,
                                         public KNGroupProfileDescriptionDelegate,
                                         public KNGroupMembersListViewControllerDelegate,
                                         public KNPickPhotoHelperDelegate {
public:
    explicit KNGroupMainProfileListener(std::weak_ptr<KNGroupMainProfileViewController> page)
        : page_(std::move(page)) {}

    void changeGroupDetailName(const std::string& name) override {
        with([&](KNGroupMainProfileViewController& page) { page.changeGroupDetailName(name); });
    }
    void changeGroupDetailDescription(const std::string& text) override {
        with([&](KNGroupMainProfileViewController& page) { page.changeGroupDetailDescription(text); });
    }
    void changeGroupAdministrator(const std::string& name) override {
        with([&](KNGroupMainProfileViewController& page) { page.changeGroupAdministrator(name); });
    }
    void updateProfilefromMemberList(const std::vector<KNGroupMemberItemPtr>& members) override {
        with([&](KNGroupMainProfileViewController& page) { page.updateProfilefromMemberList(members); });
    }
    bool implementsRecommedDidSuccess() const override { return true; }
    void recommedDidSuccess() override {
        with([](KNGroupMainProfileViewController& page) { page.recommedDidSuccess(); });
    }
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) override {
        with([&](KNGroupMainProfileViewController& page) { page.pickPhotoFinished(image, photoInfoDic); });
    }
    void pickPhotoCanceled() override {}

private:
    // The lock keeps the page alive for the length of the call. A report that arrives after the
    // page has gone is dropped.
    template <class F> void with(F&& work) const {
        if (const auto page = page_.lock()) {
            work(*page);
        }
    }
    std::weak_ptr<KNGroupMainProfileViewController> page_;
};

std::shared_ptr<KNGroupMainProfileViewController> KNGroupMainProfileViewController::self() {
    return std::static_pointer_cast<KNGroupMainProfileViewController>(shared_from_this());
}

// Made on first use because self() needs a shared_ptr to exist already, which is not so in the
// constructor. The page owns the listener and the listener points back weakly, so the two do not
// keep each other alive.
const std::shared_ptr<KNGroupMainProfileListener>& KNGroupMainProfileViewController::listener() {
    if (!listener_) {
        listener_ = std::make_shared<KNGroupMainProfileListener>(self());
    }
    return listener_;
}

// "groupid" wins when both spellings are present. The value is wrapped in a one-key dictionary so
// that longLongForKey can do the conversion, with 0 as its default. The parameters are also kept
// whole, because profileParams sends them again with every load.
void KNGroupMainProfileViewController::initWithParams(const base::Value& params) {
    params_ = params;
    const base::Value& id = params.contains("groupid") ? params["groupid"] : params["groupId"];
    aGroupID_ = static_cast<uint32_t>(
        NSDictionaryKNAdditions::longLongForKey(base::Value(base::Dictionary{{"id", id}}), "id", 0));
}

base::Value KNGroupMainProfileViewController::profileParams() const {
    return params_.isDictionary() ? params_ : base::Value(base::Dictionary{{"groupid", base::Value(aGroupID_)}});
}

void KNGroupMainProfileViewController::loadView() {
    KNNavigationViewController::loadView();
    // A request sent from the reason screen ends after that screen has gone: the button follows it here.
    groupsChanged_ = base::NotificationCenter::defaultCenter().addObserver(
        KNGroupManager::kRefreshMyGroupNotification,
        base::bindWeak(this, [](KNGroupMainProfileViewController& page, const base::Notification&) {
            page.updateActionButton();
        }));
    auto& skin = *KCResManager::sharedInstance();
    view()->setBackgroundColor(skin.colorForKey("groupProfileBackgroundColor").value_or(gfx::Color::white(0.94)));
    setTitle(std::string(kTitle));
    const double top = navBar() ? navBar()->frame().maxY() : KNNavigationBar::kBarHeight;
    const double barHeight = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    mainScrollview_ =
        ui::ScrollView::create(gfx::Rect(0, top, view()->bounds().width(), view()->bounds().height() - barHeight));
    view()->addSubview(mainScrollview_);
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
    // Comes last because the answer builds its blocks inside mainScrollview_.
    reloadContentView();
}

void KNGroupMainProfileViewController::reloadContentView() {
    showLoadingHUd(std::string(kLoadingText));
    // The request can outlast the page, so both callbacks hold it weakly and give up once it has
    // gone.
    const std::weak_ptr<KNGroupMainProfileViewController> weak = self();
    // aGroupItem_ first takes what the call returns; the record in the answer then replaces it.
    aGroupItem_ = KNGroupManager::sharedInstance()->getGroupProfile(
        profileParams(),
        [weak](const KNGroupItemPtr& group) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            self->hideLoadingHud();
            // An answer without a record ends the loading message and leaves the page's content as
            // it was.
            if (!group) {
                return;
            }
            self->aGroupItem_ = group;
            self->aGroupID_ = group->groupId;
            // The order matters: the type decides which blocks createContentview makes, and
            // groupMemberView_ has to be made before it can be given heads. The administrators
            // fill the member block until requestGroupMembers has its answer.
            self->adjustGroupProfileType();
            self->createContentview();
            self->allGroupMembers_ = group->adminList;
            self->groupMemberView_->resetImageViewList(self->allGroupMembers_);
            self->requestGroupMembers();
        },
        [weak](const KNGroupReply::Answer& result) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            // The old blocks and the scroll view go first, leaving the page to the overlay.
            self->clearContentView();
            if (self->mainScrollview_) {
                self->mainScrollview_->removeFromSuperview();
            }
            if (const auto& overlay = self->overlayView()) {
                // A frozen group, code 28005, gets the page's own wording as the empty text with
                // status 3. Other failures show the reply's text as the error text with status 4.
                // Text and status have to be changed as a pair.
                if (KNGroupReply::code(result) == kFrozenCode) {
                    overlay->setEmptyText(std::string(kFrozenOverlayText));
                    self->setOverlayStatus(3);
                } else {
                    overlay->setErrorText(KNGroupReply::text(result));
                    self->setOverlayStatus(4);
                }
            }
            self->hideLoadingHud();
        });
}

// Turns the record's identity into the page's viewer type, which is one lower: identity 4 becomes
// kOutsider, 3. The check in viewWillAppear counts on this distance of one, so a new viewer type
// has to keep it.
void KNGroupMainProfileViewController::adjustGroupProfileType() {
    switch (aGroupItem_ ? aGroupItem_->identity : 0) {
    case KNGroupItem::kOwner:
        eGroupProfileType_ = kOwner;
        break;
    case KNGroupItem::kAdministrator:
        eGroupProfileType_ = kAdministrator;
        break;
    case KNGroupItem::kMember:
        eGroupProfileType_ = kMember;
        break;
    case 4:
        eGroupProfileType_ = kOutsider;
        break;
    default:
        break;
    }
}

void KNGroupMainProfileViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    // The record no longer matches the viewer the page shows (a join at once, a change elsewhere): load again.
    if (aGroupItem_ && aGroupItem_->identity != eGroupProfileType_ + 1) {
        // After a join at once the page's type is kMember, 2, but the join handler leaves identity
        // alone: a record still holding 4 differs from 2 + 1, and the page loads. For an owner 1
        // equals 0 + 1 and nothing is sent.
        reloadContentView();
    }
}

void KNGroupMainProfileViewController::clearContentView() {
    if (mainScrollview_) {
        // The loop walks a copy, since removing a block changes the scroll view's own list.
        for (const auto& block : std::vector(mainScrollview_->subviews())) {
            block->removeFromSuperview();
        }
    }
    if (navBar()) {
        // createContentview adds the chat button on each build for those in the group; without
        // this a second build would leave two.
        navBar()->cleanExtendButtons();
    }
}

// Throws away the old blocks and builds new ones, so it serves the first load, a join and a skin
// change alike. The new member block starts without the page's heads: callers have to pass
// allGroupMembers_ to resetImageViewList afterwards.
void KNGroupMainProfileViewController::createContentview() {
    clearContentView();
    if (!aGroupItem_ || !mainScrollview_) {
        return;
    }
    // Relies on the order of the viewer types: owner 0, administrator 1 and member 2 are in the
    // group, outsider 3 is not.
    const bool inGroup = eGroupProfileType_ <= kMember;
    auto& skin = *KCResManager::sharedInstance();
    if (inGroup && navBar()) {
        const std::weak_ptr<KNGroupMainProfileViewController> weak = self();
        navBar()->addExtendButtonWithTarget(
            [weak](ui::Control&) {
                if (const auto self = weak.lock()) {
                    self->enterDialogButtonClicked();
                }
            },
            skin.imageForKey("main_icon_sx"), nullptr);
    }
    const double width = view()->bounds().width();
    const auto delegate = std::static_pointer_cast<KNProfileUpdateProtocol>(self());
    headSectionView_ = KNCommonGroupView::initWithGroupItem<KNHeadSectionView>(aGroupItem_, gfx::Rect(0, 0, width, 64),
                                                                               eGroupProfileType_);
    headSectionView_->setDelegate(delegate);
    mainScrollview_->addSubview(headSectionView_);
    // Each block starts 11 below the end of the one before. With the frames as given and a
    // groupType other than 0, the information block runs from 75 to 325, the members from 336 to
    // 446, the settings row from 457 to 507 and the button from 518 to 568, so the content is 579
    // high. An outsider has no settings row: the button starts at 457 and the content ends at 518.
    double y = headSectionView_->frame().maxY() + 11;
    groupInfoView_ = KNCommonGroupView::initWithGroupItem<KNGroupInfoView>(
        aGroupItem_, gfx::Rect(10, y, 300, aGroupItem_->groupType != 0 ? 250 : 150), eGroupProfileType_);
    groupInfoView_->setDelegate(delegate);
    mainScrollview_->addSubview(groupInfoView_);
    y = groupInfoView_->frame().maxY() + 11;
    groupMemberView_ = KNCommonGroupView::initWithGroupItem<KNGroupMemberView>(aGroupItem_, gfx::Rect(10, y, 300, 110),
                                                                               eGroupProfileType_);
    groupMemberView_->setDelegate(delegate);
    mainScrollview_->addSubview(groupMemberView_);
    y = groupMemberView_->frame().maxY() + 11;
    // Drops the row of an earlier build, so that settingsButtonView() is null for an outsider.
    settingsButtonView_.reset();
    if (inGroup) {
        settingsButtonView_ = KNCommonGroupView::initWithGroupItem<KNGroupSettingsButtonView>(
            aGroupItem_, gfx::Rect(10, y, 300, 50), eGroupProfileType_);
        settingsButtonView_->setDelegate(delegate);
        mainScrollview_->addSubview(settingsButtonView_);
        y = settingsButtonView_->frame().maxY() + 11;
    }
    userActionButton_ = ui::Button::create(gfx::Rect(10, y, 300, 50));
    userActionButton_->titleLabel()->setFont(
        gfx::Font::fontWithName("Heiti SC", 18).value_or(gfx::Font::systemFont(18)));
    userActionButton_->setTitleColor(gfx::Color::whiteColor());
    // The button is new, so its title and state have to be set again, including the waiting state
    // of a request already made.
    updateActionButton();
    userActionButton_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button"));
    userActionButton_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button_hl"), ui::ControlStateHighlighted);
    userActionButton_->addTarget(this, ui::ControlEventTouchUpInside,
                                 [this](ui::Control&) { joinInviteRecommondButtonClicked(); });
    mainScrollview_->addSubview(userActionButton_);
    // The height is taken from the button, the last block, so a block added below it has to move
    // this line too.
    mainScrollview_->setContentSize(gfx::Size(320, userActionButton_->frame().maxY() + 11));
}

void KNGroupMainProfileViewController::updateActionButton() {
    // The groups notification can arrive before the first answer has built a button.
    if (!userActionButton_) {
        return;
    }
    // A request waiting for approval is not made twice.
    const bool asked = eGroupProfileType_ == kOutsider && aGroupItem_ && aGroupItem_->groupType != 0 &&
                       KNGroupManager::sharedInstance()->hasAskedToJoin(aGroupItem_->groupId);
    // The comparisons run from the lowest type up: 0 and 1 invite, 2 recommends, and what is left
    // is an outsider, who sees either the waiting title or the join title. A group of type 0 never
    // shows the waiting title, because it is joined at once.
    userActionButton_->setTitle(std::string(eGroupProfileType_ <= kAdministrator ? kInviteTitle
                                            : eGroupProfileType_ == kMember      ? kRecommendTitle
                                            : asked                              ? kAskedTitle
                                                                                 : kJoinTitle));
    userActionButton_->setEnabled(!asked);
    userActionButton_->setAlpha(asked ? 0.6 : 1.0);
}

void KNGroupMainProfileViewController::requestGroupMembers() {
    const std::weak_ptr<KNGroupMainProfileViewController> weak = self();
    // The list takes the call's return value straight away, but the heads are redrawn only when
    // the answer comes. Until then the administrators set by reloadContentView stay in view.
    allGroupMembers_ = KNGroupManager::sharedInstance()->getGroupMembersByPage(
        aGroupID_, 0, 5,
        [weak](std::vector<KNGroupMemberItemPtr> members) {
            if (const auto self = weak.lock()) {
                self->allGroupMembers_ = std::move(members);
                if (self->groupMemberView_) {
                    self->groupMemberView_->resetImageViewList(self->allGroupMembers_);
                }
            }
        },
        nullptr);
}

// One handler serves every meaning of the button. It reads the viewer type at the moment of the
// tap, so a change of type needs a new title but no new target.
void KNGroupMainProfileViewController::joinInviteRecommondButtonClicked() {
    if (!aGroupItem_) {
        return;
    }
    // Tested before the viewer type, so a frozen group refuses inviting, recommending and joining
    // alike.
    if (aGroupItem_->groupState == KNGroupItem::kFrozenState) {
        showHudMessage(std::string(kFrozenText));
        return;
    }
    if (eGroupProfileType_ <= kAdministrator) {
        record("4");
        pushMemberList(KNGroupMembersListViewController::kInviteMode);
        return;
    }
    if (eGroupProfileType_ == kMember) {
        // Recent chats to choose from when there is one with a friend, else the friend list.
        bool recent = false;
        if (const auto member = KCUserSession::current()) {
            for (const auto& session : member->chatSessions().sessions()) {
                // One suitable chat is enough, so the search stops at the first. Chats with the
                // counters' session, a public account or this group's own id do not count.
                if (session && groupPageRecommendable(session->targetUserId, aGroupItem_->groupId)) {
                    recent = true;
                    break;
                }
            }
        }
        const auto picker = ChatRoutes::groupRecommendPicker(
            recent, base::Value(base::Dictionary{{"groupId", base::Value(aGroupItem_->groupId)},
                                                 {"groupName", base::Value(aGroupItem_->groupName)},
                                                 {"groupImageHeadUrl", base::Value(aGroupItem_->groupImageHeadUrl)},
                                                 {"groupDescription", base::Value(aGroupItem_->groupDescription)}}));
        if (const auto navigation = navigationController(); navigation && picker) {
            navigation->pushViewController(picker, true);
        }
        return;
    }
    // Groups of another type than 0 go through the reason screen. The page learns of the request
    // by the groups notification, which runs updateActionButton and turns the button to its
    // waiting state.
    if (aGroupItem_->groupType != 0) {
        NewsFeedRoutes::kJoinGroupReason.pushOn(navigationController(), {aGroupItem_->roomId(), 1});
        return;
    }
    showLoadingHUd(std::string(kJoiningText));
    // The log entry travels as JSON text inside the parameters, not as a nested dictionary, hence
    // the write below.
    const base::Value log(base::Dictionary{{"source", base::Value("atg-homepage")}, {"action", base::Value("click")}});
    const std::weak_ptr<KNGroupMainProfileViewController> weak = self();
    KNGroupManager::sharedInstance()->apply2JoinGroup(
        base::Value(base::Dictionary{{"groupid", base::Value(aGroupItem_->groupId)},
                                     {"log_info", base::Value(base::Json::write(log))}}),
        "",
        [weak](const KNGroupReply::Answer&) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            self->hideLoadingHud();
            self->showHudMessage(std::string(kJoinedText));
            // Set before the rebuild, so that the new blocks are a member's: chat button, settings
            // row and the recommend title. The record's identity is not touched, and the check in
            // viewWillAppear then fetches the full record at the next appearance.
            self->eGroupProfileType_ = kMember;
            self->aGroupItem_->hasAlreadyJoined = true;
            self->createContentview();
            // The rebuild replaced the member block, so the heads already held are handed to the
            // new one.
            self->groupMemberView_->resetImageViewList(self->allGroupMembers_);
        },
        [weak](const KNGroupReply::Answer& result) {
            if (const auto self = weak.lock()) {
                self->hideLoadingHud();
                // The reply's own reason is preferred; the fixed text fills in when it gives none.
                self->showHudMessage(KNGroupReply::text(result).empty() ? std::string(kJoinFailedText)
                                                                        : KNGroupReply::text(result));
            }
        });
}

void KNGroupMainProfileViewController::enterDialogButtonClicked() {
    if (!aGroupItem_) {
        return;
    }
    ChatRoutes::kDialogue.pushOn(navigationController(), {aGroupItem_->roomId(), aGroupItem_->groupName, "YES",
                                                          ChatRoutes::Dialogue::talkDomain()});
}

void KNGroupMainProfileViewController::changeGroupDetailName(const std::string& name) {
    if (!aGroupItem_) {
        return;
    }
    // The change is already saved, so no request is sent: the record is patched and the head
    // section alone is redrawn.
    aGroupItem_->groupName = name;
    if (headSectionView_) {
        headSectionView_->updateSubviewContent(aGroupItem_);
    }
    showHudMessage(std::string(kRenamedText));
}

void KNGroupMainProfileViewController::changeGroupDetailDescription(const std::string& text) {
    if (!aGroupItem_) {
        return;
    }
    // Works like the rename, but redraws the information block and shows no message.
    aGroupItem_->groupDescription = text;
    if (groupInfoView_) {
        groupInfoView_->updateSubviewContent(aGroupItem_);
    }
}

void KNGroupMainProfileViewController::changeGroupAdministrator(const std::string& name) {
    showHudMessage("已将此群转让给" + name);
    record("5");
    // The record goes so that the appearance check leaves the page alone while the member list closes.
    aGroupItem_.reset();
    // The reload waits 1.3 seconds, so its loading message does not come up together with the
    // handover message. Until the new record arrives aGroupItem_ may be null, and the block and
    // button handlers return early for that reason. The common run loop mode lets the timer fire
    // during scrolling as well.
    const std::weak_ptr<KNGroupMainProfileViewController> weak = self();
    reloadTimer_.start(
        kMessageDelay, false,
        [weak] {
            if (const auto self = weak.lock()) {
                self->reloadContentView();
            }
        },
        base::RunLoopMode::Common);
}

void KNGroupMainProfileViewController::updateProfilefromMemberList(const std::vector<KNGroupMemberItemPtr>& members) {
    // An empty list changes nothing, so the heads and the count already shown are kept.
    if (members.empty()) {
        return;
    }
    allGroupMembers_ = members;
    if (groupMemberView_) {
        groupMemberView_->resetImageViewList(allGroupMembers_);
    }
    if (aGroupItem_) {
        // The count follows the list handed over: 37 entries set it to 37. Screens opened later
        // with this record see the new number.
        aGroupItem_->groupMemberCount = static_cast<uint32_t>(members.size());
    }
}

void KNGroupMainProfileViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationViewController::changeSkinAction(manager);
    view()->setBackgroundColor(manager.colorForKey("groupProfileBackgroundColor").value_or(gfx::Color::white(0.94)));
    if (aGroupItem_) {
        // The button pictures and the chat icon are looked up while the blocks are built, so a new
        // skin needs a rebuild. Before the first record there is nothing to build, and the
        // background alone changes.
        createContentview();
        groupMemberView_->resetImageViewList(allGroupMembers_);
    }
}

// --- Blocks

void KNGroupMainProfileViewController::enterGroupAdminProfile() {
    if (!aGroupItem_ || aGroupItem_->adminList.empty()) {
        return;
    }
    // The first entry of adminList is taken to be the owner; the check above keeps front() off an
    // empty list.
    const auto& owner = aGroupItem_->adminList.front();
    HomeRoutes::kUserHome.pushOn(navigationController(), {owner->userId, owner->userName, owner->userHeadUrl});
}

void KNGroupMainProfileViewController::enterLocationDetail() {
    const auto navigation = navigationController();
    if (!aGroupItem_ || !navigation) {
        return;
    }
    auto place = KNBaseViewController::make<KNGroupLoactionViewController>();
    // The group has to be set before the push, because the map screen reads it when its view
    // loads.
    place->initWithGroupItem(aGroupItem_);
    navigation->pushViewController(place, true);
}

void KNGroupMainProfileViewController::enterQRCodeDetail() {
    const auto navigation = navigationController();
    if (!aGroupItem_ || !navigation) {
        return;
    }
    // The card is refused for a frozen group with the same message as the action button gives.
    if (aGroupItem_->groupState == KNGroupItem::kFrozenState) {
        showHudMessage(std::string(kFrozenText));
        return;
    }
    auto card = KNBaseViewController::make<KNGroupQRController>();
    card->init(aGroupItem_);
    navigation->pushViewController(card, true);
}

void KNGroupMainProfileViewController::updateGroupName() {
    const auto navigation = navigationController();
    if (!aGroupItem_ || !navigation) {
        return;
    }
    record("2");
    auto editor = KNBaseViewController::make<KNGroupNameController>();
    editor->init(aGroupItem_);
    // A saved name comes back through the listener to changeGroupDetailName. The editor works on
    // the page's own record, not on a fresh one.
    editor->setDelegate(listener());
    navigation->pushViewController(editor, true);
}

void KNGroupMainProfileViewController::updateGroupDescription() {
    const auto navigation = navigationController();
    if (!aGroupItem_ || !navigation) {
        return;
    }
    record("3");
    auto editor = KNBaseViewController::make<KNGroupDescriptionController>();
    editor->init(aGroupItem_);
    editor->setDelegate(listener());
    navigation->pushViewController(editor, true);
}

void KNGroupMainProfileViewController::enterSettingsDetail() {
    const auto navigation = navigationController();
    if (!aGroupItem_ || !navigation) {
        return;
    }
    auto settings = KNBaseViewController::make<KNGroupSettingsViewController>();
    settings->initWithGroupItem(aGroupItem_);
    navigation->pushViewController(settings, true);
}

void KNGroupMainProfileViewController::updateGroupHeadImage() {
    if (!aGroupItem_) {
        return;
    }
    // The same tap means two things: the owner picks a new picture, while administrators, members
    // and outsiders get the viewer.
    if (eGroupProfileType_ != kOwner) {
        // Everyone else looks at the large picture.
        const auto app = KSAppDelegate::sharedInstance();
        const auto viewing = KNHeadPhotoViewing::get();
        if (app && viewing) {
            app->presentModelViewController(
                viewing->headViewerForURL(aGroupItem_->groupImageMainUrl,
                                          KCResManager::sharedInstance()->imageForKey("room_default_pic")),
                KNHeadPhotoViewing::kFadeAnimation);
        }
        return;
    }
    record("1");
    // Kept as a member so that the helper outlives this call while the user is choosing. The
    // picked image comes back through the listener to pickPhotoFinished; a cancelled pick ends in
    // the listener and changes nothing.
    photoHelper_ = std::make_shared<KNPickPhotoHelper>(1);
    photoHelper_->setDelegate(listener());
    photoHelper_->pickPhotoWithSoureType(KNPickPhotoHelper::kSourceLibrary);
}

void KNGroupMainProfileViewController::pickPhotoFinished(const gfx::ImagePtr& image, const base::Value&) {
    // The record can have been cleared while the picker was open, and its groupId is needed for
    // the upload.
    if (!image || !aGroupItem_) {
        return;
    }
    KNGroupManager::sharedInstance()->updateGroupHeadPhoto(
        aGroupItem_->groupId, image,
        base::bindWeak(this,
                       [image](KNGroupMainProfileViewController& page, const KNGroupReply::Answer&) {
                           // The new head appears only once the upload has succeeded, so a failure
                           // leaves the old one in place. The callback holds the picked image
                           // itself and shows it without loading it again.
                           if (page.headSectionView_) {
                               page.headSectionView_->updateHeadImage(image);
                           }
                       }),
        base::bindWeak(this, [](KNGroupMainProfileViewController& page, const KNGroupReply::Answer& result) {
            page.showHudMessage(KNGroupReply::text(result).empty() ? std::string(kHeadFailedText)
                                                                   : KNGroupReply::text(result));
        }));
}

// The extra value tells the actions apart: "1" is the head picture, "2" the name, "3" the
// introduction, "4" inviting and "5" a finished handover. The first four are recorded when the
// action starts, whether or not it is completed.
void KNGroupMainProfileViewController::record(std::string_view extra) {
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("gpage", base::Array{base::Value(extra)}, std::nullopt,
                                                                 false);
}
void KNGroupMainProfileViewController::listGroupMembers() {
    pushMemberList(KNGroupMembersListViewController::kMemberMode);
}

// Both uses of the member list, showing and inviting, pass through here and differ only in the
// type. The listener set below brings back a handover, the updated members and the word that a
// recommendation was sent.
void KNGroupMainProfileViewController::pushMemberList(int32_t type) {
    const auto navigation = navigationController();
    if (!aGroupItem_ || !navigation) {
        return;
    }
    auto list = KNBaseViewController::make<KNGroupMembersListViewController>();
    list->init(type, aGroupItem_);
    list->setProfileDelegate(listener());
    navigation->pushViewController(list, true);
}

void KNGroupMainProfileViewController::recommedDidSuccess() {
    showHudMessage(std::string(kSentText));
}

// --- Messages

void KNGroupMainProfileViewController::showHudMessage(const std::string& text) {
    KNGroupUtility::showHudMessage(view(), text);
}

void KNGroupMainProfileViewController::showLoadingHUd(const std::string& text) {
    KNGroupUtility::showLoadingHud(loadingHUD_, view(), text);
}

// Loading the profile and joining share loadingHUD_, so each of their callbacks has to come
// through here, on success and on failure, or the message would stay up.
void KNGroupMainProfileViewController::hideLoadingHud() {
    KNGroupUtility::hideLoadingHud(loadingHUD_);
}
