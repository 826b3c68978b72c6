#pragma once
// The settings screen's methods: whether the member follows a public page ("page/isFans": result 1 once the
// member became its fan), and the reminders of the specially followed friends' new feed items
// ("push/getFocusFriendPush": every friend in special focus with the state of the reminder;
// "push/setFocusFriendPush": the ids of the friends still reminded, joined by ","), and the device's push
// token ("push/addToken" for a member, "push/addTokenNoReg" before sign-in: 64 lower-case hex digits), which the
// push queue learns: the member's pushes go to that phone, and none to a phone nobody is signed in on. The
// reminders' states are read from the log of accepted calls, so a test starts from every reminder on.

#include "server/ApiRouter.h"

namespace server {

class PushQueue;

struct SettingsApi {
    static void registerIn(ApiRouter& router, PushQueue& pushes);
};

} // namespace server
