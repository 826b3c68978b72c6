/*
 * Chooses one kind for a conversation and answers what differs between kinds: the title, the rows'
 * heads, and what the setting button opens. The group kind reads its room and members when built
 * and again in refresh; while the room or its type is unknown the button is disabled and the
 * signed-in member's room service is asked, and a later refresh enables it. The public account
 * kind looks its record up once, when built, and falls back to one-to-one behaviour without it.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialogueKinds.h"

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Groups/GroupsRoutes.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "platform/base/Text.h"

namespace {

// A head that is missing is the member's standard head by id.
std::string KSChatDialogueHeadOr(const std::optional<std::string>& url, std::string_view userId) {
    // An empty address counts as missing, so it too falls through to the standard head; if that
    // cannot be made either, the result is an empty string.
    if (url && !url->empty()) {
        return *url;
    }
    return KCMainUser::transFormIDTo100HeadUrl(base::Value(std::string(userId))).value_or("");
}

} // namespace

std::unique_ptr<KSChatDialogueKind> KSChatDialogueKind::make(KSChatDialogueHost& host, const std::string& targetUserID,
                                                             bool isGroup) {
    // The group flag is tested before the id, so a group whose number equals a public account's id
    // still gets the group kind.
    if (isGroup) {
        return std::make_unique<KSChatDialogueGroupKind>(host);
    }
    if (KSChatPublicAccountManager::isPublicAccount(static_cast<uint64_t>(base::text::longLongValue(targetUserID)))) {
        return std::make_unique<KSChatDialoguePublicAccountKind>(host, targetUserID);
    }
    return std::make_unique<KSChatDialogueKind>(host);
}

const std::optional<KSChatPublicAccount>& KSChatDialogueKind::publicAccount() const {
    // Static, because the caller gets a reference that has to outlive this call.
    static const std::optional<KSChatPublicAccount> none;
    return none;
}

const std::shared_ptr<KNChatMucRoom>& KSChatDialogueKind::room() const {
    static const std::shared_ptr<KNChatMucRoom> none;
    return none;
}

void KSChatDialogueKind::pushChatSettings(bool isGroup) {
    // The group flag travels as the text "YES" or "NO", not as a boolean, so the receiving screen
    // has to compare strings.
    KNNavigation::pushFromNavigation(
        host_.navigation(), "KNChatMucSettingViewController",
        base::Value(base::Dictionary{{"targetUserId", base::Value(host_.targetUserID())},
                                     {"targetUserName", base::Value(host_.targetUserName())},
                                     {"isGroup", base::Value(std::string(isGroup ? "YES" : "NO"))}}));
}

void KSChatDialogueKind::openSettings(ui::Button& /*settingButton*/) {
    pushChatSettings(false);
}

std::string KSChatDialogueKind::headUrlFor(std::string_view userId) const {
    return KSChatDialogueHeadOr(KCDataPersistenceAssistant::loadFriendHeadUrlsWithID(base::text::longLongValue(userId)),
                                userId);
}

// --- Groups' rooms

KSChatDialogueGroupKind::KSChatDialogueGroupKind(KSChatDialogueHost& host) : KSChatDialogueKind(host) {
    // The host is asked for its target id already here, so it must be able to answer before the
    // kind is built.
    room_ = loadRoom();
    if (room_) {
        if (const auto signedIn = KCUserSession::current()) {
            members_ = signedIn->rooms().loadMucMemebers(host_.targetUserID());
        }
    }
}

std::shared_ptr<KNChatMucRoom> KSChatDialogueGroupKind::loadRoom() const {
    const auto signedIn = KCUserSession::current();
    // Null stands for both cases, nobody signed in and no such room, and the callers treat them
    // alike.
    return signedIn ? signedIn->rooms().loadMucRoom(host_.targetUserID(), false) : nullptr;
}

std::optional<std::string> KSChatDialogueGroupKind::title() const {
    return room_ ? std::optional<std::string>(room_->roomName()) : std::nullopt;
}

void KSChatDialogueGroupKind::prepareSettingButton(ui::Button& button) {
    const auto signedIn = KCUserSession::current();
    // Two stages of waiting: without a room the rooms are queried, and with a room of unknown type
    // only its configuration. Neither reply arrives here; refresh has to be called for the button
    // to come back.
    if (!room_) {
        button.setEnabled(false);
        if (signedIn) {
            signedIn->rooms().queryRooms();
        }
    } else if (room_->roomType() == KNChatMucRoom::kUnknownType) {
        button.setEnabled(false);
        if (signedIn) {
            signedIn->rooms().getRoomConfig(host_.targetUserID());
        }
    }
}

bool KSChatDialogueGroupKind::refresh(ui::Button* settingButton) {
    // Replaced even when the load finds nothing: title() then has no name to give, while members_
    // keeps the last list, so headUrlFor goes on answering from it.
    room_ = loadRoom();
    if (!room_) {
        return false;
    }
    if (const auto signedIn = KCUserSession::current()) {
        members_ = signedIn->rooms().loadMucMemebers(host_.targetUserID());
    }
    // The button may be absent. When given, it is set both ways, so this also enables what
    // prepareSettingButton or openSettings disabled.
    if (settingButton) {
        settingButton->setEnabled(room_->roomType() != KNChatMucRoom::kUnknownType);
    }
    if (room_->roomType() == KNChatMucRoom::kLocationGroupType) {
        KCDataPersistenceAssistant::updateOpenNameDisplay(base::text::longLongValue(host_.targetUserID()), true);
    }
    return true;
}

void KSChatDialogueGroupKind::openSettings(ui::Button& settingButton) {
    const auto signedIn = KCUserSession::current();
    // Tested again at the tap, since room_ may have changed in a refresh after the button was laid
    // out.
    if (!room_) {
        settingButton.setEnabled(false);
        if (signedIn) {
            signedIn->rooms().queryRooms();
        }
    } else if (room_->roomType() == 1) {
        pushChatSettings(true);
    } else if (room_->roomType() == KNChatMucRoom::kLocationGroupType) {
        GroupsRoutes::kGroupPage.pushOn(host_.navigation(), {base::text::longLongValue(host_.targetUserID()),
                                                             std::string(R"({"source":"ggp-chat","action":"click"})")});
    } else {
        // Any other type has no settings to open. Only the unknown type is worth a query, as its
        // answer can change the outcome.
        settingButton.setEnabled(false);
        if (room_->roomType() == KNChatMucRoom::kUnknownType && signedIn) {
            signedIn->rooms().getRoomConfig(host_.targetUserID());
        }
    }
}

std::string KSChatDialogueGroupKind::headUrlFor(std::string_view userId) const {
    const int64_t uid = base::text::longLongValue(userId);
    std::optional<std::string> url;
    // Searched from the end, so if a uid is listed twice the later entry decides. A sender who is
    // not in the list leaves url empty and gets the standard head.
    for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
        if ((*it)->uid() == uid) {
            url = (*it)->headUrl();
            break;
        }
    }
    return KSChatDialogueHeadOr(url, userId);
}

// --- Public accounts

KSChatDialoguePublicAccountKind::KSChatDialoguePublicAccountKind(KSChatDialogueHost& host, const std::string& accountId)
    : KSChatDialogueKind(host) {
    const auto manager = KSChatPublicAccountManager::sharedInstance();
    account_ = manager->getPublicAccountWithId(accountId);
    // The load is only started here; account_ is set by the lookup above alone, so this object
    // goes on without a record and its methods take their fallbacks.
    if (!account_) {
        manager->loadAllPublicAccounts();
    }
}

void KSChatDialoguePublicAccountKind::openSettings(ui::Button& settingButton) {
    if (!account_) {
        KSChatDialogueKind::openSettings(settingButton);
        return;
    }
    KNNavigation::pushFromNavigation(host_.navigation(), "KNPublicPlatformViewController",
                                     base::Value(base::Dictionary{{"publicAccountId", base::Value(account_->userId)}}));
}

std::string KSChatDialoguePublicAccountKind::headUrlFor(std::string_view userId) const {
    // With a record, every row shows the account's own head whichever id is asked for; the id
    // matters only when the record has no head.
    return account_ ? KSChatDialogueHeadOr(account_->headUrl, userId) : KSChatDialogueKind::headUrlFor(userId);
}

void KSChatDialoguePublicAccountKind::firstShown(ui::Button& settingButton) {
    // The command needs the record. Without one the button is disabled, though openSettings still
    // has a fallback if it is called.
    if (account_) {
        KSChatPublicAccountManager::sharedInstance()->sendEnterDialogueCommandForPublicAccount(*account_);
    } else {
        settingButton.setEnabled(false);
    }
}

bool KSChatDialoguePublicAccountKind::senderOpensSettings(std::string_view fromUserId) const {
    return account_ && fromUserId == account_->userId;
}
