/*
 * Builds screen requests through several factories that all end in the one constructor and differ
 * in where the mode comes from: passed in, fixed to new, or looked up by name in the table of kept
 * names. The default request asks the login state for its name and states its modes outright, so a
 * change to the table does not reach it.
 */
#include "KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h"

#include "KCCommon/KCMainUser.h"
#include "platform/base/MainThread.h"

#include <algorithm>
#include <array>

namespace {

// Screens kept once made: the news feed is expensive to build and keeps its place in the list.
constexpr std::array<std::string_view, 1> kKeptNames{"newsfeed"};

} // namespace

KNControllerInitInfo::KNControllerInitInfo(std::string classURL, std::string action, base::Array params,
                                           int32_t controllerMode)
    : classURL_(std::move(classURL)), action_(std::move(action)), params_(std::move(params)),
      controllerMode_(controllerMode) {}

KNControllerInitInfo KNControllerInitInfo::controllerInitInfoWithClassURL(std::string classURL, std::string action,
                                                                          base::Array params, int32_t controllerMode) {
    return KNControllerInitInfo(std::move(classURL), std::move(action), std::move(params), controllerMode);
}

KNControllerInitInfo KNControllerInitInfo::controllerInitInfoWithClassURL(std::string classURL) {
    return KNControllerInitInfo(std::move(classURL), {}, {}, kModeNew);
}

KNControllerInitInfo KNControllerInitInfo::controllerInitInfoWithClassURL(std::string classURL, std::string action,
                                                                          base::Array params) {
    // The mode is looked up before classURL is moved into the result; the other order would search
    // for a moved-from name.
    const int32_t mode = defaultControllerModeWithClassURL(classURL);
    return KNControllerInitInfo(std::move(classURL), std::move(action), std::move(params), mode);
}

int32_t KNControllerInitInfo::defaultControllerModeWithClassURL(std::string_view classURL) {
    // Compares the whole name exactly: "newsfeed" gives 1, while "newsfeed2" or an empty name
    // gives 0.
    return std::find(kKeptNames.begin(), kKeptNames.end(), classURL) != kKeptNames.end() ? kModeKeep : kModeNew;
}

KNControllerInitInfo KNControllerInitInfo::defaultControllerInitInfo() {
    base::assertMainThread();
    if (KCMainUser::sharedInstance()->checkLoginInfo()) {
        return KNControllerInitInfo("newsfeed", {}, {}, kModeKeep);
    }
    return KNControllerInitInfo("hotshare", {}, {}, kModeNew);
}
