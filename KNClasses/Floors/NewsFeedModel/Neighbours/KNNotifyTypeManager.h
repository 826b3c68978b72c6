#pragma once
// The notice type codes the client knows: which codes the message centre shows, which are notices ("tips"),
// mentions, friend requests or likes, how a like code maps to the code of what was liked, and the web page of
// a notice's object. Pure functions of their arguments, any thread.
//
// Every set test reads the code as unsigned, so a negative code belongs to no set.

#include "platform/base/Value.h"

#include <cstdint>
#include <string>

struct KNNotifyTypeManager {
    // A like notice stands as this code wherever the server must be told its kind.
    static constexpr int32_t kLikeParentType = 635;

    // The codes the message centre shows.
    static bool isSupportMessage(int32_t type);
    // 543, 651 and 657: notices that go to the tips list.
    static bool isTipsMessage(int32_t type);
    static bool isAtMessage(int32_t type);
    // 36, 256 and 581 (581: a friend request of an address-book contact).
    static bool isSupportFriendsRequestMessage(int32_t type);
    static bool isMappingType(int32_t type);
    // Feed item types that a notice may point to.
    static bool isSupportNewsFeed(int32_t type);
    // A like notification: a type from 300000 to 499999 that has a parent type.
    static bool isLikeMessage(int32_t type);
    // The parent type of a like notification; -1 for any other type.
    static int32_t convertType(int32_t type);
    // 635 for an entry carrying "likeMsg" (whatever its value), else its "type" as a number or numeric text;
    // -1 without a readable type.
    static int32_t convertLikeTypeToParentType(const base::Value& entry);
    // The web page of the entry's object on the default web host (the mini-site host for 180). Ids go in
    // percent-encoded; a missing one leaves its place empty.
    static std::string getJumpUrl(int32_t type, const base::Value& entry);

    // --- What is on screen (main thread), for the notices that arrive over the chat connection.
    // The message centre anywhere on the stack of the main screen's active content.
    static bool isMessageNotifyControllerShow();
    // The find-people screen alone on that stack.
    static bool isFindPeopleControllerShow();
    // The splash screen, or the voice recorder, alone on the stack of the modal navigation controller shown.
    static bool isSplashControllerShow();
    static bool isRecordControllerShow();
};
