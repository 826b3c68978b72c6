/*
 * Sends the member's profile after translating the screen's texts into the API's values: the date
 * becomes three numbers and the stage label a code. Incomplete input ends the call without sending
 * and without any callback.
 */
#include "KCCommon/KCFillInfoRequest.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/Text.h"

#include <vector>

void KCFillInfoRequest::fillInfoWithName(const std::optional<std::string>& name, bool isMale,
                                         const std::optional<std::string>& birthInfo,
                                         const std::optional<std::string>& stageInfo) {
    sequence_.check();
    if (!name || !birthInfo || !stageInfo) {
        return;
    }
    // The order is year, month, day: "1995-03-08" is sent as 1995, 3 and 8. Parts after the third
    // are ignored.
    const std::vector<std::string> birth = base::text::split(*birthInfo, "-");
    // The date picker always gives three parts; anything shorter has no date to send.
    if (birth.size() < 3) {
        return;
    }
    sendQuery(base::Dictionary{{"name", base::Value(*name)},
                               {"gender", base::Value(isMale ? "男生" : "女生")},
                               {"year", base::Value(base::text::longLongValue(birth[0]))},
                               {"month", base::Value(base::text::longLongValue(birth[1]))},
                               {"day", base::Value(base::text::longLongValue(birth[2]))},
                               {"stage", base::Value(stageCode(*stageInfo))},
                               {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
              "user/fillInfo");
}

// The labels are compared exactly, and any other text, the empty one included, gives 90. A label
// renamed on the screen has to change here too.
int64_t KCFillInfoRequest::stageCode(std::string_view stageInfo) {
    if (stageInfo == "工作者") {
        return 30;
    }
    if (stageInfo == "大学生") {
        return 20;
    }
    if (stageInfo == "中学生") {
        return 10;
    }
    return 90;
}
