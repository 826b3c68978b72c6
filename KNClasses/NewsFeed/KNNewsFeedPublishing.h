#pragma once
// The feed's publish bar: its four buttons (voice, photo, status, check-in) with a guard against a second
// button tapped while the first one's screen comes up, the photo picker, the place list, and the publishers the
// chosen pictures or place open over the feed. The feed screen owns it; it keeps the screen by reference.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

class KNImagePickerControllerDelegate;
class KNNewsFeedNativeViewController;

class KNNewsFeedPublishing final : public std::enable_shared_from_this<KNNewsFeedPublishing> {
public:
    static constexpr double kPublishClickGuard = 0.6;
    static constexpr int32_t kPublishVoice = 0;
    static constexpr int32_t kPublishPhoto = 1;
    static constexpr int32_t kPublishStatus = 2;
    static constexpr int32_t kPublishCheckIn = 3;
    static constexpr int32_t kPublishTypeStatus = 0;
    static constexpr int32_t kPublishTypePhoto = 1;
    static constexpr int32_t kPublishTypeCheckIn = 2;
    static constexpr std::string_view kPickedMediaKey = "KNPublisherViewControllerInfoMediaProperty";
    static constexpr std::string_view kRecordScreenClass = "KNNRecordViewController";
    static constexpr std::string_view kImagePickerScreenClass = "KNImagePickerController";

    explicit KNNewsFeedPublishing(KNNewsFeedNativeViewController& screen) : screen_(screen) {}

    void publishViewButtonAction(ui::Button& button);
    void speakBtnClick();
    void photobtnClick();
    void statusbtnClick();
    void localebtnClick();
    // Whether a press of the button comes too soon after a press of another one.
    bool checkPublisherClickTooFast(int32_t item);
    void RefreshLastPublisherClickTime();
    bool modelViewDidDismiss();
    void showImagePickerContoller();
    void knImagePickerControllerDidFinishPickingMediaWithInfo(const base::Value& info);
    void presentPhotoPublisher(const base::Value& info);
    void showphotoPage(const base::Value& info);
    void didSlectedPoiItem(const base::Value& place);
    void showReportPage(const base::Value& place);
    bool hasPublishAction() const { return hasPublishAction_; }
    int32_t lastClickPublishItem() const { return lastClickPublishItem_; }

private:
    void finishPublishClick(int32_t item);
    void presentPublisher(const std::shared_ptr<ui::ViewController>& screen);

    KNNewsFeedNativeViewController& screen_;
    std::optional<double> lastClickPublishTime_;
    int32_t lastClickPublishItem_ = -1;
    bool hasPublishAction_ = false;
    // Hears the own photo picker while it is open.
    std::shared_ptr<KNImagePickerControllerDelegate> imagePickerRelay_;
    base::SequenceChecker sequence_;
};
