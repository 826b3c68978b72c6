#pragma once
// The product's plug-in of hybrid pages: the commands with which page scripts ask the client for the network
// state, the position and a page counter, drive the bar's right button, open URLs, the chat with a member or
// a password prompt, collect feeds, scroll the page and tell native screens that data changed. Answers are
// success results written into the page at once.
//
// Commands that act for the member ask for a sign-in first ("notificationShowActionLogin") when nobody is
// signed in.
//
// It also hosts the page's publishers: the full-screen publisher and the comment bar at the bottom of the page,
// with a transparent view over the page while the bar is open; the page's callback gets the member's details
// before a post is sent and the server's reply once the queued post was answered.
//
// Main thread only.

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Floors/TesselPage/KNTesPublisherTransparentView.h"
#include "KNClasses/Floors/TesselPage/TesPlugin.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNPublisherViewController;

class KNTesCallOut : public TesPlugin, public KNMiniPublisherDelegate, public ui::GestureRecognizerDelegate {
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
    static constexpr std::string_view kPOIListKey = "tes.callOutPOIList";
    static constexpr double kDefaultKeyboardHeight = 216;
    static constexpr double kBarHeight = 307;
    static constexpr double kBarVisibleHeight = 68;
    static constexpr double kBigJump = 920;
    static constexpr std::string_view kNotFriendText = "加为好友后才能回复哦~";

    KNTesCallOut(const std::shared_ptr<TesselBaseViewController>& page, std::optional<base::Value> settings);
    ~KNTesCallOut() override;

    // The stored callback ids and options.
    const base::Dictionary& storedArguments() const { return arguments_; }

    // The conversation talkTo opens; nothing when the page left out the member, the name or the head.
    static std::optional<ChatRoutes::Dialogue> talkToDialogue(const base::Dictionary& options);
    // "1" Wi-Fi, "2" mobile data, "0" none.
    static std::string getNetworkStatus();
    // The place log ("place/callUrlLog") with the page's address, the member's id and session, and the entries.
    void sendLBSLog(const base::Dictionary& entries);

    // --- Publishers and the comment bar
    // The full-screen publisher with the stored options; nothing without a page, while one shows or when nobody
    // is signed in.
    std::shared_ptr<KNPublisherViewController> createBigPublisher();
    void createMiniPublisher(const base::Dictionary& options);
    void resetMiniPublisher(const base::Dictionary& options);
    void setOffSetWithPublisher(bool animated);
    void showAndPullUpMiniPublisher();
    bool miniPublisherStatus() const;
    void setMiniPublisherStatus(bool status);
    // Comment pages and blog pages keep their bar at the bottom.
    bool isKindOfBottomMiniPublisherController() const;
    // Content height left visible above the opened bar and the keyboard.
    static double visibleHeight();
    static double keyboardHeight();
    const std::shared_ptr<KNMiniPublisherView>& miniPublisher() const { return miniPublisher_; }
    const std::shared_ptr<KNTesPublisherTransparentView>& transparentView() const { return transparentView_; }
    const base::Dictionary& callIdMaps() const { return callIdMaps_; }
    void onSingleTap();
    void onPanGesture(ui::PanGestureRecognizer& pan);

    // KNMiniPublisherDelegate
    void publishRequestData(const base::Dictionary& data) override;
    void pullUpFinished() override;
    void pullDownFinished() override;
    void sendDataFinished() override;
    void onClickCommentCountButton() override;
    void pullDownBegin();
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

    // The photo picker's answers: the picked media go to the photo publisher.
    void imagePickerDidFinishPickingMedia(const base::Value& mediaInfo);
    // The share request's answers: the full-screen publisher, preset with the shared item's chain.
    void onGetShareSuccess(const base::Dictionary& reply);
    void onGetShareFailed();

private:
    void publicCommand(base::Array& arguments, base::Dictionary& options);
    void callOutPOIList(base::Array& arguments, base::Dictionary& options);
    void openMap(base::Array& arguments, base::Dictionary& options);
    void addFilterToolbar(base::Array& arguments, base::Dictionary& options);
    void openPhotos(base::Array& arguments, base::Dictionary& options);
    void uploadPictures(base::Array& arguments, base::Dictionary& options);
    void addArgsToBlackList(base::Array& arguments, base::Dictionary& options);
    void updateFeedLoaded(base::Array& arguments, base::Dictionary& options);
    void enterFullScreen(base::Array& arguments, base::Dictionary& options);
    void collectNewsFeed(base::Array& arguments, base::Dictionary& options);
    void callOutPasswordInput(base::Array& arguments, base::Dictionary& options);
    void sendCallback(base::Array& arguments, base::Dictionary& options);
    void openURL(base::Array& arguments, base::Dictionary& options);
    void canOpenURL(base::Array& arguments, base::Dictionary& options);
    void dismiss(base::Array& arguments, base::Dictionary& options);
    void talkTo(base::Array& arguments, base::Dictionary& options);
    void getCurrentPosition(base::Array& arguments, base::Dictionary& options);
    // A place page's place (pid, poi_name, address) becomes the current-location place, at the saved position,
    // and that position counts as fresh again.
    void setPOICache(base::Array& arguments, base::Dictionary& options);
    void getNetworkStatInfo(base::Array& arguments, base::Dictionary& options);
    void getCounterSinceApplicationLoaded(base::Array& arguments, base::Dictionary& options);
    void refreshCache(base::Array& arguments, base::Dictionary& options);
    void addRightNavButton(base::Array& arguments, base::Dictionary& options);
    void modifyNearByMapItems(base::Array& arguments, base::Dictionary& options);
    // Opens the nearby map with the places collected so far, and logs it.
    void openNearByMapCommand(base::Array& arguments, base::Dictionary& options);
    void scrollTo(base::Array& arguments, base::Dictionary& options);
    void updateFriendRelationLoaded(base::Array& arguments, base::Dictionary& options);

    // Whether a member is signed in; otherwise asks for a sign-in.
    static bool signedIn();
    void answer(const base::Value& callbackId, base::Value message);
    void storeId(std::string_view key, const base::Array& arguments);
    void showPasswordPrompt(const base::Dictionary& options, std::string callbackId);
    void rightButtonTapped();
    void openNearByMap();
    void checkIn();
    void initTransparentView();
    void keyboardHeightAdjust(const base::Notification& notice, bool willShow);
    void updateComments(const base::Notification& notice);
    // B: the offset at which the item's bottom sits just above the bar.
    double bottomLimit() const;
    double contentHeight() const;
    void scrollPageTo(double y, bool animated);
    std::weak_ptr<KNTesCallOut> weakSelf();

    base::Dictionary arguments_;
    base::Dictionary callIdMaps_;
    std::shared_ptr<KNMiniPublisherView> miniPublisher_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    std::shared_ptr<KNTesPublisherTransparentView> transparentView_;
    bool isMiniPublisherEnabled_ = false;
    std::vector<base::ObserverToken> observations_;
};

// The small plug-in of heads-up messages and the vibration.
class KNTesNotification : public TesPlugin {
public:
    static constexpr std::string_view kClassName = "KNTesNotification";
    static constexpr double kHUDSeconds = 1.5;

    KNTesNotification(const std::shared_ptr<TesselBaseViewController>& page, std::optional<base::Value> settings);
};
