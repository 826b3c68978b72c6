#pragma once
// What the per-user store needs of the signed-in member's chat message and session services: deleting stored
// messages for the chat clean-ups, the element ids of one stored message (to find its voice files), and the
// unread chat count for the icon badge. These services are typed members of the member's session
// (KCUserSession), but their types live above this library: the chat feature installs an adapter over them
// when the member's message store is made and takes it away at sign-out; while none is installed the store
// deletes no message and counts no unread chat.
//
// Called on the thread of the store operation that needs it; the services do their database work on their
// own queues.

#include "KCCommon/KCHookSlot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KCUserChatServices : public KCHookSlot<KCUserChatServices> {
public:
    virtual ~KCUserChatServices() = default;

    // --- Message service
    // Deletes every stored chat message of the member.
    virtual bool deleteAllMessages() = 0;
    // Deletes the stored messages of one conversation (all but the `tel_type` 4 rows).
    virtual bool deleteMessagesWithTargetUserId(std::string_view targetUserId) = 0;
    virtual bool deleteMessageWithLocalMessageId(uint64_t localMessageId) = 0;
    // The `elementId` of each element of the stored message's body; nothing when there is no such message
    // (always for the id 0).
    virtual std::optional<std::vector<std::string>> elementIdsOfMessageWithLocalMessageId(uint64_t localMessageId) = 0;

    // --- Session service
    // The unread messages of the sessions whose push notifications are on.
    virtual uint64_t totalUnreadMessageCount() = 0;
};
