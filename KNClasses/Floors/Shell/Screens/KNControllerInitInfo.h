#pragma once
// What the screen factory is asked for: the registered screen name, the initialiser to call on the new screen
// with its arguments (none: the plain constructor), and whether the screen is kept and handed out again for
// later requests of the same name (mode 1) or made anew every time (mode 0).
//
// Main thread only.

#include "platform/base/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

class KNControllerInitInfo {
public:
    enum ControllerMode : int32_t { kModeNew = 0, kModeKeep = 1 };
    // The initialiser of KNNavigationViewControllerDelegate.
    static constexpr std::string_view kInitWithParams = "initWithParams:";

    KNControllerInitInfo() = default;
    KNControllerInitInfo(std::string classURL, std::string action, base::Array params, int32_t controllerMode);

    static KNControllerInitInfo controllerInitInfoWithClassURL(std::string classURL, std::string action,
                                                               base::Array params, int32_t controllerMode);
    // No initialiser, no arguments, mode 0.
    static KNControllerInitInfo controllerInitInfoWithClassURL(std::string classURL);
    // The mode that defaultControllerModeWithClassURL gives the name.
    static KNControllerInitInfo controllerInitInfoWithClassURL(std::string classURL, std::string action,
                                                               base::Array params);
    // 1 for the names whose screen is kept (only the news feed), else 0.
    static int32_t defaultControllerModeWithClassURL(std::string_view classURL);
    // The first content of the main container: the kept news feed for a signed-in member, the popular shares
    // for a visitor.
    static KNControllerInitInfo defaultControllerInitInfo();

    const std::string& classURL() const { return classURL_; }
    void setClassURL(std::string classURL) { classURL_ = std::move(classURL); }
    // Empty for the plain constructor.
    const std::string& action() const { return action_; }
    void setAction(std::string action) { action_ = std::move(action); }
    const base::Array& params() const { return params_; }
    void setParams(base::Array params) { params_ = std::move(params); }
    int32_t controllerMode() const { return controllerMode_; }
    void setControllerMode(int32_t mode) { controllerMode_ = mode; }

private:
    std::string classURL_;
    std::string action_;
    base::Array params_;
    int32_t controllerMode_ = kModeNew;
};
