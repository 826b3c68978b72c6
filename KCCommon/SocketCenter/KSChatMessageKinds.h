#pragma once
// The message kinds: each differs by its stored name, its rich body type, the element readers it tries and
// its policy hooks (copy, forward, session list, session time, unread count).

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include <vector>

#define KS_MESSAGE_KIND(Class, Identifier)                                                                             \
    std::string_view classIdentifier() const override {                                                                \
        return Identifier;                                                                                             \
    }                                                                                                                  \
    std::shared_ptr<KSChatMessage> makeEmpty() const override {                                                        \
        return std::make_shared<Class>();                                                                              \
    }

class KSPhotoElement;

class KSChatDialogueMessage : public KSChatMessage {
public:
    KS_MESSAGE_KIND(KSChatDialogueMessage, "dialog")
    std::optional<std::string_view> richBodyType() const override { return "dialog"; }
    std::vector<KSElementReader> supportedElementClasses() const override;
    // No voice and no photo among the elements.
    bool canCopy() const override;
    // At most one element, and not a voice.
    bool canForward() const override;
    // The one photo, or every photo element in order.
    std::vector<std::shared_ptr<KSPhotoElement>> getAllPhotoElements() const;
};

class KSChatBigEmotionMessage : public KSChatMessage {
public:
    KS_MESSAGE_KIND(KSChatBigEmotionMessage, "big_emotion")
    std::optional<std::string_view> richBodyType() const override { return "bigemj"; }
    std::vector<KSElementReader> supportedElementClasses() const override;
    bool canForward() const override { return true; }
};

// A server notice (info, error, alert), or one the client makes as a local stanza. Counted in no session
// list row, but it moves the session's time.
class KSChatInfoMessage : public KSChatMessage {
public:
    KS_MESSAGE_KIND(KSChatInfoMessage, "info")
    std::vector<KSElementReader> supportedElementClasses() const override;
    bool canShowInSessionList() const override { return false; }
    bool canUpdateSessionUnreadCount() const override { return false; }
    std::shared_ptr<KSChatMessage> messageWithXMPPMessage(const KSXMPPMessage& stanza) const override;
};

class KSChatNameCardMessage : public KSChatMessage {
public:
    KS_MESSAGE_KIND(KSChatNameCardMessage, "name_card")
    std::optional<std::string_view> richBodyType() const override { return "icard"; }
    std::vector<KSElementReader> supportedElementClasses() const override;
    bool canForward() const override { return true; }
};

// What no registered kind reads: one text, the stanza's plain-text substitute or a fixed notice.
class KSChatUnknownMessage : public KSChatMessage {
public:
    KS_MESSAGE_KIND(KSChatUnknownMessage, "unknown")
    bool canShowInSessionList() const override { return false; }
    bool canUpdateSessionTimeStamp() const override { return false; }
    bool canUpdateSessionUnreadCount() const override { return false; }
    std::shared_ptr<KSChatMessage> messageWithXMPPMessage(const KSXMPPMessage& stanza) const override;
};

class KSPrivatePhotoElement;

class KSChatSecretMessage : public KSChatMessage {
public:
    KS_MESSAGE_KIND(KSChatSecretMessage, "secret")
    std::optional<std::string_view> richBodyType() const override { return "secret"; }
    std::vector<KSElementReader> supportedElementClasses() const override;
    // The private photos of the message; reports have none.
    virtual std::vector<std::shared_ptr<KSPrivatePhotoElement>> allPrivatePhotoElements() const;
};

// The receiver viewed the photo (state 2).
class KSChatReadSecretMessage : public KSChatSecretMessage {
public:
    KS_MESSAGE_KIND(KSChatReadSecretMessage, "secret_read")
    std::optional<std::string_view> richBodyType() const override { return "readsecret"; }
    std::vector<KSElementReader> supportedElementClasses() const override;
    bool canShowInSessionList() const override { return false; }
    bool canUpdateSessionTimeStamp() const override { return false; }
    bool canUpdateSessionUnreadCount() const override { return false; }
    std::vector<std::shared_ptr<KSPrivatePhotoElement>> allPrivatePhotoElements() const override { return {}; }
    std::shared_ptr<KSChatMessage> messageWithXMPPMessage(const KSXMPPMessage& stanza) const override;

protected:
    virtual uint32_t reportedState() const { return 2; }
};

// The receiver captured the screen while the photo was shown (state 3).
class KSChatSecretCaptureScreenMessage : public KSChatReadSecretMessage {
public:
    KS_MESSAGE_KIND(KSChatSecretCaptureScreenMessage, "secret_capture")
    std::optional<std::string_view> richBodyType() const override { return "capturesreensecret"; }

protected:
    uint32_t reportedState() const override { return 3; }
};

class KSChatLocationMessage : public KSChatMessage {
public:
    KS_MESSAGE_KIND(KSChatLocationMessage, "location")
    std::optional<std::string_view> richBodyType() const override { return "location"; }
    std::vector<KSElementReader> supportedElementClasses() const override;
    bool canForward() const override { return true; }
};

class KSChatNewsFeedMessage : public KSChatMessage {
public:
    KS_MESSAGE_KIND(KSChatNewsFeedMessage, "feed_to_talk")
    std::optional<std::string_view> richBodyType() const override { return "feed_to_talk"; }
    std::vector<KSElementReader> supportedElementClasses() const override;
    bool canForward() const override { return true; }
};

class KSChatGroupInvitationMessage : public KSChatMessage {
public:
    KS_MESSAGE_KIND(KSChatGroupInvitationMessage, "group_invitation")
    std::optional<std::string_view> richBodyType() const override { return "invitetogroup"; }
    std::vector<KSElementReader> supportedElementClasses() const override;
};

// Made by the session store from a system notice presence to move the notice session; never stored.
class KSChatLBSGroupPresenceMessage : public KSChatMessage {
public:
    std::shared_ptr<KSChatMessage> makeEmpty() const override {
        return std::make_shared<KSChatLBSGroupPresenceMessage>();
    }
    bool canShowInSessionList() const override { return false; }
    bool canUpdateSessionUnreadCount() const override { return false; }
};

#undef KS_MESSAGE_KIND
