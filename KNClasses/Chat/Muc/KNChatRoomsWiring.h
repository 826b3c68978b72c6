#pragma once
// What the friend pickers and the discussion-group screens give the running program: the picker classes by
// name (the chat home opens the group picker by its class name; "initWithRoomId:name:isFromGroup:" makes one for
// a room or a partner, with "bAddMemeber" to add participants), the chat background settings by class name,
// the room info page under its route, and the feed's share into a chat (KNChatFeedShare).

struct KNChatRoomsWiring {
    static constexpr const char* kInitWithRoomId = "initWithRoomId:name:isFromGroup:";

    static void install();
    // The feed's share into a chat alone.
    static void installFeedShare();
};
