/*
 * Installs the chat's screens, message cells and hooks into registries shared with the rest of the
 * program. Two of the installed objects, the screen kinds and the launch engines, wrap whatever
 * was current and pass on what they do not answer themselves, so they depend on what was installed
 * earlier. Screens are registered as classes, some with initialisers that turn a loosely typed
 * argument array into calls on a typed picker. The conversation gets its forwarded message and its
 * group profiles through callbacks set here, and the feed reaches the chat pickers through a share
 * object.
 */
#include "KNClasses/Chat/Module/ChatModule.h"

#include "KNClasses/Chat/Background/KNChatBackgroundSettingViewController.h"
#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Chat/Dialogue/KSAudioCell.h"
#include "KNClasses/Chat/Dialogue/KSCardCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueDataSource.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Dialogue/KSChatNewsFeedAlert.h"
#include "KNClasses/Chat/Dialogue/KSDialogueCell.h"
#include "KNClasses/Chat/Dialogue/KSGifEmotionCell.h"
#include "KNClasses/Chat/Dialogue/KSGroupInvitationCell.h"
#include "KNClasses/Chat/Dialogue/KSMapCell.h"
#include "KNClasses/Chat/Dialogue/KSNewsFeedStatusCell.h"
#include "KNClasses/Chat/Dialogue/KSPhotoCell.h"
#include "KNClasses/Chat/Dialogue/KSPrivatePicCell.h"
#include "KNClasses/Chat/Dialogue/KSPromptCell.h"
#include "KNClasses/Chat/Dialogue/KSStyleSheet.h"
#include "KNClasses/Chat/Dialogue/KSTextCell.h"
#include "KNClasses/Chat/Home/KNChatMucNameSettingViewController.h"
#include "KNClasses/Chat/Home/KNChatMucSettingViewController.h"
#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"
#include "KNClasses/Chat/Home/KNSessionListViewController.h"
#include "KNClasses/Chat/Muc/KNChatMucRecommendFriendsViewController.h"
#include "KNClasses/Chat/Muc/KNChatMucRoomInfoViewController.h"
#include "KNClasses/Chat/Pickers/KNChatCardMucFriendsViewController.h"
#include "KNClasses/Chat/Pickers/KNChatFriendsViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucAllGroupViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"
#include "KNClasses/Chat/Pickers/KNChatPickerRoutes.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KLBaseLibs/KLBundle.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/StyledLabel.h"

#include <memory>

namespace {

// The chat home's answers; everything else goes to the kinds installed before.
class KNChatHomeScreenKinds final : public KNForwardingMainScreenKinds {
public:
    using KNForwardingMainScreenKinds::KNForwardingMainScreenKinds;

    // Each call makes a new chat home; nothing here keeps it.
    std::shared_ptr<ui::ViewController> makeTalkListRoot() override {
        return KNBaseViewController::make<KNInstantMessageViewController>();
    }
    bool isShowSessionList(ui::ViewController& chatHome) override {
        // The cast yields null for a chat home of another class, and the question then goes to the
        // wrapped kinds instead of being answered with false. showSessionList makes the same
        // choice.
        const auto* home = dynamic_cast<KNInstantMessageViewController*>(&chatHome);
        return home ? home->isShowSessionList() : others().isShowSessionList(chatHome);
    }
    void showSessionList(ui::ViewController& chatHome) override {
        if (auto* home = dynamic_cast<KNInstantMessageViewController*>(&chatHome)) {
            home->showSessionList();
        } else {
            others().showSessionList(chatHome);
        }
    }
    std::string currentChatTargetId() override {
        const auto signedIn = KCUserSession::current();
        // Both nobody signed in and no open conversation end as an empty optional, and only then
        // are the wrapped kinds asked. A target id that is present is returned as it is.
        const auto target = signedIn ? signedIn->chatSessions().currentChatTargetId() : std::nullopt;
        return target ? *target : others().currentChatTargetId();
    }
};

void installChatHome() {
    KNSessionListViewController::registerClass();
    KNInstantMessageViewController::registerClass();
    KNChatMucNameSettingViewController::registerClass();
    KNChatMucSettingViewController::registerClass();
    // The new kinds take the current ones as their fallback at this moment, so kinds that should
    // keep answering the remaining questions must be installed before this runs.
    KNMainScreenKinds::install(std::make_shared<KNChatHomeScreenKinds>(KNMainScreenKinds::current()));
}

} // namespace

// Meant to run once per program start: the wrapping steps would wrap their own earlier objects on
// a second call, and the style sheet would then be installed twice at launch.
void ChatModule::install() {
    installRoomService();
    installCore();
    installDialogue();
    installDialogueTail();
    installChatHome();
    installRooms();
}

std::vector<KCHookSlotEntry> ChatModule::slots() {
    // Each hook is spelled twice, as a type and as text. Renaming the type does not change the
    // text, so the two have to be edited together.
    return {KCHookSlotEntry::of<KSChatEmoticons>("KSChatEmoticons"),
            KCHookSlotEntry::of<KSChatMucRooms>("KSChatMucRooms"), KCHookSlotEntry::of<KSChatNotices>("KSChatNotices"),
            KCHookSlotEntry::of<KSChatSettings>("KSChatSettings"),
            KCHookSlotEntry::of<KNChatFeedShare>("KNChatFeedShare")};
}

namespace {

// The launch engines with the style sheet added; the audio set-up stays with whoever installed it.
class KNChatDialogueEngines final : public KSShellEngines {
public:
    // The wrapped engines may be null, when none were installed before; both methods check for
    // that.
    explicit KNChatDialogueEngines(std::shared_ptr<KSShellEngines> others) : others_(std::move(others)) {}
    void setupAudio() override {
        if (others_) {
            others_->setupAudio();
        }
    }
    void installStyleSheet() override {
        // The wrapped engines go first, so the chat's style sheet and bundle path are set last and
        // hold where both touch the same setting.
        if (others_) {
            others_->installStyleSheet();
        }
        KSStyleSheet::install();
        ui::StyledLabel::setBundlePath(KLBundle::resourcePath());
    }

private:
    std::shared_ptr<KSShellEngines> others_;
};

} // namespace

void ChatModule::installDialogue() {
    KSChatMucDialogueViewController::registerClass();
    // Makes the basic message cells known to the conversation's data source; installDialogueTail
    // adds the remaining kinds.
    registerMessageCells();
    // The message travels beside the params in a static slot and must be set before the push. The
    // slot is emptied as soon as the push returns, so the conversation has to take the message
    // while it is being opened; a later read finds null.
    KNChatPickerRoutes::setDialogueOpener([](const base::Value& params, const std::shared_ptr<KSChatMessage>& message) {
        KSChatMucDialogueViewController::setPendingForwardMessage(message);
        KNNavigation::pushFromNavWithPath(std::string(KSChatMucDialogueViewController::kRoute), params);
        // A screen that did not open leaves nothing for the next one.
        KSChatMucDialogueViewController::setPendingForwardMessage(nullptr);
    });
    KSShellEngines::install(std::make_shared<KNChatDialogueEngines>(KSShellEngines::current()));
}

void ChatModule::registerMessageCells() {
    using DataSource = KSChatDialogueDataSource;
    // Each cell class goes in with its own height function. The two names stand side by side in
    // every call, so a copied line needs both changed, or rows get measured by another cell's
    // rule. Sent and received forms are separate classes, while the prompt has just one.
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSTextReceiveCell>(), &KSTextReceiveCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSTextSendCell>(), &KSTextSendCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSPromptCell>(), &KSPromptCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSPhotoReceiveCell>(),
                                         &KSPhotoReceiveCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSPhotoSendCell>(), &KSPhotoSendCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSAudioReceiveCell>(),
                                         &KSAudioReceiveCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSAudioSendCell>(), &KSAudioSendCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSGifEmotionReceiveCell>(),
                                         &KSGifEmotionReceiveCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSGifEmotionSendCell>(),
                                         &KSGifEmotionSendCell::rowHeight);
}

namespace {

// What the conversation needs of a location group's profile. The profile names the member's own standing
// (creator or administrator), not the other administrators.
KSChatDialogueGroupProfilePtr groupProfileOf(const KNGroupItemPtr& group) {
    // Null in gives null out, so the loader can pass on a missing group without a check of its
    // own.
    if (!group) {
        return nullptr;
    }
    auto profile = std::make_shared<KSChatDialogueGroupProfile>();
    profile->item = group;
    // The count is raised to at least 0 before it becomes unsigned: -1 gives 0, where a bare cast
    // would give an enormous size.
    profile->memberCount = static_cast<size_t>(std::max<int64_t>(0, group->groupMemberCount));
    // Only identities 1 and 2 put an id into the list, and it is the signed-in member's own. For
    // other values the list stays empty, which says nothing about who else administers the group.
    if (group->identity == 1 || group->identity == 2) {
        profile->adminIds.push_back(KCMainUser::sharedInstance()->userId().value_or(0));
    }
    return profile;
}

} // namespace

void ChatModule::installDialogueTail() {
    registerTailMessageCells();
    // The loader answers by two roads: the group that getGroupProfile returns directly, and the
    // callbacks it is given. Both pass through groupProfileOf, so the conversation sees the same
    // form either way and must accept null from each.
    KSChatMucDialogueViewController::setGroupProfileLoader(
        [](int64_t groupId, std::function<void(KSChatDialogueGroupProfilePtr)> completion,
           std::function<void()> failed) {
            return groupProfileOf(KNGroupManager::sharedInstance()->getGroupProfile(
                base::Value(base::Dictionary{{"groupid", base::Value(groupId)}}),
                [completion](const KNGroupItemPtr& group) { completion(groupProfileOf(group)); },
                [failed](const KNGroupReply::Answer&) { failed(); }));
        });
}

// Adds the remaining kinds to the same data source as registerMessageCells. The rule of pairing a
// class with its own height function holds here too.
void ChatModule::registerTailMessageCells() {
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSGroupInvitationCell>(),
                                                       &KSGroupInvitationCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSNewsFeedStatusSendCell>(),
                                                       &KSNewsFeedStatusSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSCardSendCell>(),
                                                       &KSCardSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSCardReceiveCell>(),
                                                       &KSCardReceiveCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSMapSendCell>(),
                                                       &KSMapSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSMapReceiveCell>(),
                                                       &KSMapReceiveCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSDialogueSendCell>(),
                                                       &KSDialogueSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSDialogueReceiveCell>(),
                                                       &KSDialogueReceiveCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSPrivatePicSendCell>(),
                                                       &KSPrivatePicSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSPrivatePicReceiveCell>(),
                                                       &KSPrivatePicReceiveCell::rowHeight);
}

namespace {

// [target id, name, is group (bool), add members (bool, optional)].
template <class Picker> KNControllerClass pickerClass(std::string name) {
    // Builds the registry entry for one picker type, with an initialiser stored under
    // kInitWithRoomId. The caller may still add to the entry before registering it.
    auto screenClass = KNControllerClass::of<Picker>(std::move(name));
    screenClass.initialisers.emplace(
        ChatModule::kInitWithRoomId, [](const base::Array& arguments) -> KNControllerClass::ScreenPtr {
            auto picker = KNBaseViewController::make<Picker>();
            // Reading past the end gives an empty value instead of touching memory outside the
            // array, so callers may leave out trailing arguments. With two arguments, an id and a
            // name, both flags come out false.
            const auto argument = [&arguments](size_t index) {
                return index < arguments.size() ? arguments[index] : base::Value();
            };
            // A missing id stays an empty optional and so remains distinct from an empty string,
            // whereas a missing name becomes an empty string.
            const auto target = argument(0).asString();
            picker->initWithRoomId(target ? std::optional<std::string>(*target) : std::nullopt,
                                   std::string(argument(1).asString().value_or("")),
                                   argument(2).asBool().value_or(false));
            // Decided at compile time, because the template is also used for a picker type that
            // need not have this setter. For that type the fourth argument is ignored.
            if constexpr (std::is_same_v<Picker, KNChatMucFriendsViewController>) {
                picker->setBAddMemeber(argument(3).asBool().value_or(false));
            }
            return picker;
        });
    return screenClass;
}

// [the group in the client's keys, recommend (bool)]: the picker recommends the group from its page.
template <class Picker> void addGroupInitialiser(KNControllerClass& screenClass) {
    // Adds a second way to open the same screen class, beside initialisers already in the entry.
    // It changes the entry in place, so it must run before the entry is moved into the factory.
    screenClass.initialisers.emplace(
        std::string(ChatRoutes::kInitWithGroup), [](const base::Array& arguments) -> KNControllerClass::ScreenPtr {
            auto picker = KNBaseViewController::make<Picker>();
            const base::Value group = arguments.empty() ? base::Value() : arguments[0];
            // The recommend flag needs a second argument that reads as true: a group alone gives
            // false, a group followed by true gives true.
            picker->initWithGroup(KNGroupItem::initWithDictionary(group),
                                  arguments.size() > 1 && arguments[1].asBool().value_or(false));
            return picker;
        });
}

// The feed's share into a chat: the pickers of this folder and the conversation's confirmation card.
class FeedShareInRooms final : public KNChatFeedShare {
public:
    void pickConversation(const std::shared_ptr<ui::NavigationController>& navigation, bool recentChats,
                          const std::shared_ptr<KSChatMessage>& message,
                          const std::weak_ptr<KNNewsFeedToTalkDelegate>& delegate) override {
        // Without a navigation controller there is nowhere to push, so the request ends silently
        // and the delegate is not told.
        if (!navigation) {
            return;
        }
        if (recentChats) {
            auto picker = KNBaseViewController::make<KNChatMucRecommendFriendsViewController>();
            // This picker is also used for recommending a group; here it starts with no group and
            // the flag off, so what it carries is the forwarded message.
            picker->initWithGroup(nullptr, false);
            picker->setForwardMsg(message);
            picker->setNewsFeedDelegate(delegate);
            navigation->pushViewController(picker, true);
            return;
        }
        // Message and delegate are set before the push in both branches, so the picker is complete
        // by the time it can appear.
        auto picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
        picker->setNewsFeedDelegate(delegate);
        picker->setForwardMsg(message);
        navigation->pushViewController(picker, true);
    }

    std::shared_ptr<KNChatFeedShareCard>
    showCard(const Preview& preview, const std::shared_ptr<KSChatMessage>& message,
             const std::shared_ptr<KSChatNewsFeedAlertDelegate>& delegate) override {
        auto card = KSChatNewsFeedAlert::alertViewWith(preview.title, preview.messageTitle, preview.message,
                                                       preview.imageUrl, preview.type);
        // The card gets its message and delegate before it is shown, so an answer from the user
        // finds both in place. It is returned already visible, and the caller must not show it
        // again.
        card->setChatMessage(message);
        card->setNewsFeedDelegate(delegate);
        card->show();
        return card;
    }
};

} // namespace

void ChatModule::installFeedShare() {
    KNChatFeedShare::install(std::make_shared<FeedShareInRooms>());
}

void ChatModule::installRooms() {
    installFeedShare();
    // This picker can be opened by room id or by group. The entry stays in a local variable until
    // both initialisers are in it, because registering moves it away.
    auto friendsPicker = pickerClass<KNChatMucFriendsViewController>("KNChatMucFriendsViewController");
    addGroupInitialiser<KNChatMucFriendsViewController>(friendsPicker);
    KNControllerFactory::registerClass(std::move(friendsPicker));
    // Opened by room id only; it gets no group initialiser.
    KNControllerFactory::registerClass(
        pickerClass<KNChatCardMucFriendsViewController>("KNChatCardMucFriendsViewController"));
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatFriendsViewController>("KNChatFriendsViewController"));
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatMucAllGroupViewController>("KNChatMucAllGroupViewController"));
    // The reverse case: built from the plain class entry, it gets the group initialiser but not
    // the room id one.
    auto recentPicker =
        KNControllerClass::of<KNChatMucRecommendFriendsViewController>("KNChatMucRecommendFriendsViewController");
    addGroupInitialiser<KNChatMucRecommendFriendsViewController>(recentPicker);
    KNControllerFactory::registerClass(std::move(recentPicker));
    // Pushed above a conversation by its settings.
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNChatBackgroundSettingViewController>("KNChatBackgroundSettingViewController"));
    KNChatMucRoomInfoViewController::registerClass();
    // The class name serves as the URL too, so the room page opens under the same word in both
    // lookups, and changing kClassName changes its route.
    const std::string room(KNChatMucRoomInfoViewController::kClassName);
    KNControllerFactory::registerControllerWithURL(room, room);
}
