#pragma once
// The kinds of conversation the one screen shows: a one-to-one chat, a group's room (a discussion group or a
// location group's room, whose type the room's configuration tells once it is known) and a public account
// (the wall account among them). A kind names the title and the setting button, opens the settings that fit,
// knows whose head a row shows, and does what the kind needs when the screen is first shown.
//
// Main thread only.

#include "KNClasses/Chat/Dialogue/KSChatDialogueHost.h"

#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"
#include "platform/ui/Button.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNChatMucMember;

class KSChatDialogueKind {
public:
    // The kind of the conversation with that target: a group's room when the route says so, a public account
    // by its id, else a one-to-one chat.
    static std::unique_ptr<KSChatDialogueKind> make(KSChatDialogueHost& host, const std::string& targetUserID,
                                                    bool isGroup);
    explicit KSChatDialogueKind(KSChatDialogueHost& host) : host_(host) {}
    virtual ~KSChatDialogueKind() = default;

    // The title the kind knows better than the route's name (a room's own name).
    virtual std::optional<std::string> title() const { return std::nullopt; }
    virtual std::string_view settingImageKey() const { return "chat_button_oneoneone_setting"; }
    // The setting button as laid out: disabled while the kind cannot open its settings yet.
    virtual void prepareSettingButton(ui::Button& /*button*/) {}
    // The kind's record read again (a room's name, members and type); true when the title changed with it.
    virtual bool refresh(ui::Button* /*settingButton*/) { return false; }
    virtual void openSettings(ui::Button& settingButton);
    virtual std::string headUrlFor(std::string_view userId) const;
    virtual void firstShown(ui::Button& /*settingButton*/) {}
    // Whether a row from that sender opens the kind's settings in place of a member's home.
    virtual bool senderOpensSettings(std::string_view /*fromUserId*/) const { return false; }
    virtual const std::optional<KSChatPublicAccount>& publicAccount() const;
    virtual const std::shared_ptr<KNChatMucRoom>& room() const;

protected:
    // The settings of a one-to-one chat or a discussion group.
    void pushChatSettings(bool isGroup);
    KSChatDialogueHost& host_;
};

// A discussion group's or a location group's room.
class KSChatDialogueGroupKind final : public KSChatDialogueKind {
public:
    explicit KSChatDialogueGroupKind(KSChatDialogueHost& host);
    std::optional<std::string> title() const override;
    std::string_view settingImageKey() const override { return "chat_button_group_setting"; }
    void prepareSettingButton(ui::Button& button) override;
    bool refresh(ui::Button* settingButton) override;
    void openSettings(ui::Button& settingButton) override;
    std::string headUrlFor(std::string_view userId) const override;
    const std::shared_ptr<KNChatMucRoom>& room() const override { return room_; }

private:
    std::shared_ptr<KNChatMucRoom> loadRoom() const;
    std::shared_ptr<KNChatMucRoom> room_;
    std::vector<std::shared_ptr<KNChatMucMember>> members_;
};

// A public account: its record when loaded (loaded in the background when not), the wall account's too.
class KSChatDialoguePublicAccountKind final : public KSChatDialogueKind {
public:
    KSChatDialoguePublicAccountKind(KSChatDialogueHost& host, const std::string& accountId);
    void openSettings(ui::Button& settingButton) override;
    std::string headUrlFor(std::string_view userId) const override;
    void firstShown(ui::Button& settingButton) override;
    bool senderOpensSettings(std::string_view fromUserId) const override;
    const std::optional<KSChatPublicAccount>& publicAccount() const override { return account_; }

private:
    std::optional<KSChatPublicAccount> account_;
};
