#pragma once
// The row actions of the friends list and its search that reach the server.
//
// Adding or dropping a special focus: a 21st is refused with the alert before anything is sent; the outcome
// shows briefly on the given view, and `changed` runs once the server took it, after the stored special-focus
// list was asked for again.
//
// A friend request from a row: through the send queue with the person's name, counted as "addFriend" from a
// friends list and sent to the statistics at once.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>

class KCGeneralRequestAssistant;
class KNNAddFriendRequest;
struct KCFriendItem;

struct KNSpecialFocusChange {
    // The request under way; nothing when refused.
    static std::shared_ptr<KCGeneralRequestAssistant> change(int64_t uid, bool isFocus, const ui::ViewPtr& messageView,
                                                             std::function<void()> changed);
};

struct KNRowFriendRequest {
    // `uid` as the screen hands it on (a number from the list, decimal text from its search).
    static void send(KNNAddFriendRequest& request, base::Value uid, const KCFriendItem& item);
};
