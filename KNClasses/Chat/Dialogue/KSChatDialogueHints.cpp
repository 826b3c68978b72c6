/*
 * Chooses the hint shown at the top of a conversation and acts on a tap on it. The choice rests on
 * the group profile, the room, the session and the unread count, which are gathered into one value
 * for the view class to judge. When the screen appears, a location group without a profile asks
 * the loader first, and the hint is then worked out on the main queue. Until makeView has run, the
 * steps that set a tip do nothing. The same profile tells who is an administrator, and a tapped
 * hint can lead to picking and uploading a new group picture.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialogueHints.h"

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"
#include "KNClasses/Floors/Components/Table/KSBaseTableView.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Groups/GroupsRoutes.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPhotosUpload.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/ui/HUD.h"

#include <algorithm>

namespace {

// One loader for all instances, empty until it is set. The registration empties it again when the
// registry resets. Returning a reference lets the setter assign through it.
KSChatDialogueHints::GroupProfileLoader& KSChatDialogueGroupLoader() {
    static base::NoDestructor<KSChatDialogueHints::GroupProfileLoader> loader;
    static const base::ResetRegistry::Registration reset("KSChatDialogueHints group loader", [] { *loader = nullptr; });
    return *loader;
}

constexpr int kGroupHeadMaxLength = 1024;

} // namespace

void KSChatDialogueHints::setGroupProfileLoader(GroupProfileLoader loader) {
    KSChatDialogueGroupLoader() = std::move(loader);
}

KSChatDialogueHints::~KSChatDialogueHints() {
    // makeView hands out a shared pointer, so the view may outlive this object; its listener is
    // cut off here.
    if (topHintView_) {
        topHintView_->setDelegate({});
    }
}

// The view starts hidden and stays held here, so later tips reach the same one. A second call
// replaces it.
const std::shared_ptr<KSChatMucDialogueTopHintView>&
KSChatDialogueHints::makeView(const gfx::Rect& frame, std::weak_ptr<KSChatMucDialogueTopHintViewDelegate> listener) {
    topHintView_ = KSChatMucDialogueTopHintView::create(frame);
    topHintView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    topHintView_->setHidden(true);
    topHintView_->setDelegate(std::move(listener));
    return topHintView_;
}

void KSChatDialogueHints::screenWillAppear(int64_t unreadCount) {
    // Kept in a field because the tip is worked out later, after the loader's answer or a hop on
    // the main queue, yet has to use the count from the moment of appearing.
    unreadAtAppearance_ = unreadCount;
    const auto& room = host_.chatRoom();
    if (room && room->roomType() == KNChatMucRoom::kLocationGroupType && !aGroupItem_) {
        requestGroupProfile();
    } else {
        showTopHintView();
    }
    // Only the count restarts with each appearance; lastCheckpointTime_ keeps its value, so a
    // burst can still be measured against a checkpoint from before.
    messageCounter_ = 0;
}

void KSChatDialogueHints::screenWillDisappear() {
    if (topHintView_) {
        topHintView_->setMessageTip(KSChatMucDialogueTopHintView::kTipNone);
    }
}

// The loader can answer in two ways: with a profile returned at once, which is only stored here,
// and through the callbacks, which also refresh the hint. A failure refreshes it too and leaves
// the held profile as it was. The callbacks are bound weakly, so an answer that arrives after this
// object has gone does nothing.
void KSChatDialogueHints::requestGroupProfile() {
    const auto& loader = KSChatDialogueGroupLoader();
    if (!loader) {
        showTopHintView();
        return;
    }
    auto fresh = loader(base::text::longLongValue(host_.targetUserID()),
                        base::bindWeak(this,
                                       [](KSChatDialogueHints& self, KSChatDialogueGroupProfilePtr profile) {
                                           if (profile) {
                                               self.aGroupItem_ = std::move(profile);
                                           }
                                           self.showTopHintView();
                                       }),
                        base::bindWeak(this, [](KSChatDialogueHints& self) { self.showTopHintView(); }));
    if (fresh) {
        aGroupItem_ = std::move(fresh);
    }
}

bool KSChatDialogueHints::isGroupAdministrator() const {
    if (!aGroupItem_) {
        return false;
    }
    // Without a user id the search is for 0.
    const int64_t me = KCMainUser::sharedInstance()->userId().value_or(0);
    return std::find(aGroupItem_->adminIds.begin(), aGroupItem_->adminIds.end(), me) != aGroupItem_->adminIds.end();
}

bool KSChatDialogueHints::showsAdministratorHat(const KSChatMessage& message) const {
    if (!aGroupItem_) {
        return false;
    }
    const int64_t sender = base::text::longLongValue(message.fromUserId());
    return std::find(aGroupItem_->adminIds.begin(), aGroupItem_->adminIds.end(), sender) != aGroupItem_->adminIds.end();
}

// With no profile the address passed on is empty. The flag goes along because a tap on the group
// picture hint sets it, which lets the check take that into account.
bool KSChatDialogueHints::isDefaultGroupHeadImage() const {
    const std::string head = aGroupItem_ && aGroupItem_->item ? aGroupItem_->item->groupImageHeadUrl : std::string();
    return KSChatMucDialogueTopHintView::isDefaultGroupHeadImage(head, hasShowImageHeadTip_);
}

// Gaps are filled with neutral values: no room counts as type 0, no profile as 0 members, and no
// current member as no session.
int KSChatDialogueHints::messageTipType() {
    const auto& room = host_.chatRoom();
    KSChatMucDialogueTopHintView::Situation situation;
    situation.hasGroupItem = aGroupItem_ != nullptr;
    situation.roomType = room ? static_cast<int>(room->roomType()) : 0;
    situation.isAdministrator = isGroupAdministrator();
    situation.isDefaultGroupHeadImage = isDefaultGroupHeadImage();
    situation.memberCount = aGroupItem_ ? aGroupItem_->memberCount : 0;
    situation.roomId = host_.targetUserID();
    situation.isGroupChat = host_.isGroupChat();
    const auto member = KCUserSession::current();
    const auto session = member ? member->chatSessions().getSessionByTargetUserId(host_.targetUserID()) : nullptr;
    situation.hasSession = session != nullptr;
    situation.pushOn = host_.isPushOn();
    situation.unreadCount = unreadAtAppearance_;
    return KSChatMucDialogueTopHintView::messageTipType(situation);
}

void KSChatDialogueHints::showTopHintView() {
    // Deferred, so the tip is computed from the state at that later moment, including a profile
    // stored just after this call.
    base::postWeak(base::mainQueue(), this, [](KSChatDialogueHints& self) {
        if (self.topHintView_) {
            self.topHintView_->setMessageTip(self.messageTipType());
        }
    });
}

void KSChatDialogueHints::countReceivedForHint() {
    if (!host_.isGroupChat() || !host_.isPushOn()) {
        return;
    }
    // Messages are counted in batches. If kBurstMessages were 10, the first ten would return here
    // and the 11th would go on to the clock, after which the count starts again from 0.
    if (++messageCounter_ <= kBurstMessages) {
        return;
    }
    const double now = base::Clock::currentNow();
    // The first full batch has no checkpoint to compare with and only records one. From then on, a
    // batch that fills up less than kBurstSeconds after the previous checkpoint brings up the
    // push-off tip.
    if (lastCheckpointTime_ && now - *lastCheckpointTime_ < kBurstSeconds && topHintView_) {
        topHintView_->setMessageTip(KSChatMucDialogueTopHintView::kTipPushOff);
    }
    messageCounter_ = 0;
    lastCheckpointTime_ = now;
}

// Returns true only if the notification concerned this conversation's group. Until a profile with
// its item is held, nothing can match.
bool KSChatDialogueHints::groupLeft(const base::Notification& notification, bool handedOver) {
    const auto group = notification.objectAs<KNGroupItem>();
    if (!group || !aGroupItem_ || !aGroupItem_->item || group->groupId != aGroupItem_->item->groupId) {
        return false;
    }
    if (!handedOver) {
        host_.resetDataSource();
        return true;
    }
    // The administrators changed: their hats and the tips follow the fresh profile.
    requestGroupProfile();
    if (const auto& table = host_.tableView()) {
        table->reloadData();
    }
    return true;
}

void KSChatDialogueHints::tapped(KSChatMucDialogueTopHintView& view) {
    const int64_t groupId = aGroupItem_ && aGroupItem_->item ? aGroupItem_->item->groupId : 0;
    switch (view.messageTip()) {
    case KSChatMucDialogueTopHintView::kTipPushOff:
        host_.openSettings();
        break;
    case KSChatMucDialogueTopHintView::kTipGroupHead:
        // Set before the picker opens, so a cancelled pick counts as well.
        hasShowImageHeadTip_ = true;
        KNImagePickerController::presentFor(weak_from_this(), KNAssetsController::kPickerTypeHead,
                                            {.hideTagButton = true});
        break;
    case KSChatMucDialogueTopHintView::kTipInvite:
        GroupsRoutes::kMemberList.pushOn(host_.navigation(), {groupId, 1});
        break;
    case KSChatMucDialogueTopHintView::kTipShareQRCode:
        GroupsRoutes::kQRCard.pushOn(host_.navigation(), {groupId});
        break;
    default:
        break;
    }
    // A tap clears the tip whichever branch ran. This has to stay after the switch, which reads
    // the tip from the view.
    view.setMessageTip(KSChatMucDialogueTopHintView::kTipNone);
}

void KSChatDialogueHints::knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                                               const base::Value& info) {
    const gfx::ImagePtr image = KNImagePickerController::pickedImage(info, kGroupHeadMaxLength);
    if (picker.pickerType() != KNAssetsController::kPickerTypeHead || !image) {
        return;
    }
    // The order matters: the image has already been taken from the info, so the picked files can
    // be deleted last, once it has been passed to the upload.
    picker.dismissModalViewControllerWithoutAnimation();
    uploadGroupHead(image);
    KNImagePickerController::deletePickedFiles(info);
}

void KSChatDialogueHints::knImagePickerControllerDidCancel(KNImagePickerController& picker) {
    picker.deleteImageFromDisk();
    picker.dismissModalViewController();
}

void KSChatDialogueHints::uploadGroupHead(const gfx::ImagePtr& picked) {
    // A picture that cannot be turned upright gives null, and nothing is uploaded.
    const auto image = gfx::ImageOps::upright(picked, kGroupHeadMaxLength);
    if (!image) {
        return;
    }
    auto upload = std::make_shared<KCPhotosUpload>();
    upload->postState()->setTitle("上传群头像");
    upload->postState()->setItemType(KCPostState::kItemPhoto);
    upload->setDidFinishUploadPhoto(base::bindWeak(this, [](KSChatDialogueHints& self, const base::Value&) {
        self.showHudMessage(std::string(kGroupHeadUpdated));
    }));
    // Both outcomes are bound weakly, so one that arrives after this object has gone shows no
    // message. An error without a title falls back to the fixed text.
    upload->setOnError(base::bindWeak(this, [](KSChatDialogueHints& self, const KCError& error) {
        const std::string message = error.titleForError();
        self.showHudMessage(message.empty() ? std::string(kGroupHeadFailed) : message);
    }));
    upload->uploadPhoto(image,
                        base::Dictionary{{"group_id", base::Value(base::text::longLongValue(host_.targetUserID()))}},
                        "lbsgroup/updateGroupHeadPhoto");
}

// Hiding is already scheduled here with a delay of 1.3, and the HUD then leaves its parent view,
// so callers have nothing to dismiss.
void KSChatDialogueHints::showHudMessage(const std::string& text) {
    const auto hud = ui::HUD::showHUDAddedTo(host_.hostView(), true);
    hud->setMode(ui::HUD::Mode::Text);
    hud->setLabelText(text);
    hud->setMargin(10);
    hud->setYOffset(0);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, 1.3);
}
