#pragma once
// The product's plug-in of hybrid pages: the commands with which page scripts ask the client for the network
// state, the position and a page counter, drive the bar's right button, open URLs, the chat with a member or
// a password prompt, collect feeds, scroll the page and tell native screens that data changed. Answers are
// success results written into the page at once.
//
// Commands that act for the member ask for a sign-in first ("notificationShowActionLogin") when nobody is
// signed in.
//
// Main thread only.

#include "KNClasses/Tessel/TesPlugin.h"

#include "platform/base/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNTesCallOut : public TesPlugin {
public:
    static constexpr std::string_view kClassName = "KNTesCallOut";
    static constexpr std::string_view kPublicOptionsKey = "public.options";
    static constexpr std::string_view kPublicKey = "tes.public";
    static constexpr std::string_view kSendCallbackKey = "tes.sendCallback";
    static constexpr std::string_view kPasswordKey = "tes.callOutPasswordInput";
    static constexpr std::string_view kPositionKey = "tes.getCurrentPosition";
    static constexpr std::string_view kRightButtonArgumentsKey = "addRightNavButton.arguments";
    static constexpr std::string_view kRightButtonOptionsKey = "addRightNavButton.options";
    static constexpr std::string_view kPlaceLogMethod = "place/callUrlLog";
    static constexpr int64_t kNoNetworkCode = 40002;

    KNTesCallOut(const std::shared_ptr<TesselBaseViewController>& page, std::optional<base::Value> settings);

    // The stored callback ids and options.
    const base::Dictionary& storedArguments() const { return arguments_; }

    // "1" Wi-Fi, "2" mobile data, "0" none.
    static std::string getNetworkStatus();
    // The place log ("place/callUrlLog") with the page's address, the member's id and session, and the entries.
    void sendLBSLog(const base::Dictionary& entries);

private:
    void publicCommand(base::Array& arguments, base::Dictionary& options);
    void collectNewsFeed(base::Array& arguments, base::Dictionary& options);
    void callOutPasswordInput(base::Array& arguments, base::Dictionary& options);
    void sendCallback(base::Array& arguments, base::Dictionary& options);
    void openURL(base::Array& arguments, base::Dictionary& options);
    void canOpenURL(base::Array& arguments, base::Dictionary& options);
    void dismiss(base::Array& arguments, base::Dictionary& options);
    void talkTo(base::Array& arguments, base::Dictionary& options);
    void getCurrentPosition(base::Array& arguments, base::Dictionary& options);
    void getNetworkStatInfo(base::Array& arguments, base::Dictionary& options);
    void getCounterSinceApplicationLoaded(base::Array& arguments, base::Dictionary& options);
    void refreshCache(base::Array& arguments, base::Dictionary& options);
    void addRightNavButton(base::Array& arguments, base::Dictionary& options);
    void modifyNearByMapItems(base::Array& arguments, base::Dictionary& options);
    void setPOICache(base::Array& arguments, base::Dictionary& options);
    void scrollTo(base::Array& arguments, base::Dictionary& options);
    void updateFriendRelationLoaded(base::Array& arguments, base::Dictionary& options);

    // Whether a member is signed in; otherwise asks for a sign-in.
    static bool signedIn();
    void answer(const base::Value& callbackId, base::Value message);
    void storeId(std::string_view key, const base::Array& arguments);
    void showPasswordPrompt(const base::Dictionary& options, std::string callbackId);
    void rightButtonTapped();

    base::Dictionary arguments_;
};

// The small plug-in of heads-up messages and the vibration.
class KNTesNotification : public TesPlugin {
public:
    static constexpr std::string_view kClassName = "KNTesNotification";
    static constexpr double kHUDSeconds = 1.5;

    KNTesNotification(const std::shared_ptr<TesselBaseViewController>& page, std::optional<base::Value> settings);
};
