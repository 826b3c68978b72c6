#pragma once
// What the program assembly installs for chat: the talk list, conversations, rooms, the discussion groups' screens
// and the chat core's services. Other features reach the feature only through its routes (ChatRoutes.h).
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"

#include <memory>
#include <vector>

class KNChatNotifyWindow;

struct ChatModule {
    static constexpr const char* kInitWithRoomId = "initWithRoomId:name:isFromGroup:";

    static void install();
    // The interfaces of the layers below that install() fills.
    static std::vector<KCHookSlotEntry> slots();

    // --- The parts of install(), in its order, for tests that set up one part of the chat
    // The member's room service as a per-user service, and the chat core's room slot (recognising and handing
    // over group stanzas, rooms and members for the core's sessions and messages).
    static void installRoomService();
    // The stanza core on the chat socket and the dictionary road of group and block-stranger replies, the
    // start-up chain's chat step and presences, the member's message store and session list as per-user
    // services (with the chat sign-out steps when they go), the adapters through which the per-user store and
    // the chat core reach them, the emoticon markup of chat texts and the chat notice strip.
    static void installCore();
    // The chat notice strip of the installed notices (made on first use); nullptr under other notices.
    static std::shared_ptr<KNChatNotifyWindow> noticeStrip();
    // The conversation screen under its class name (the route "chatDialogueViewController" names it) and how
    // the pickers open it with a message to forward, its message rows, the styled-text style sheet and where
    // the styled-text labels find their inline pictures. After the engines' other owners, whose set-up it keeps.
    static void installDialogue();
    // The message rows of each kind, with the conversation's data source.
    static void registerMessageCells();
    // The further message rows (group invitations, shared feed items, name cards, locations, messages of several
    // elements, private pictures) and the location group's profile for the conversation.
    static void installDialogueTail();
    static void registerTailMessageCells();
    // The friend pickers by class name (the chat home opens the group picker by its class name;
    // kInitWithRoomId makes one for a room or a partner, with "bAddMemeber" to add participants), the chat
    // background settings by class name, the room info page under its route, and the feed's share into a chat.
    static void installRooms();
    // The feed's share into a chat alone.
    static void installFeedShare();
};
