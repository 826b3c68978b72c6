// The feed screen's publish bar: the four buttons that open the voice recorder, the photo picker, the status
// publisher and the place list, and the hand-off of the chosen pictures or place to the publisher.

#include "KNClasses/NewsFeed/KNNewsFeedPublishing.h"

#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/Floors/Publisher/KNPublisherMultiPicsContainerView.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/KNNewsFeedListeners.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/Publishing/PublishingRoutes.h"

#include "platform/base/Clock.h"
#include "platform/device/ImagePicker.h"

namespace {

// A screen of a class that another feature registers; nothing when it is not there.
std::shared_ptr<ui::ViewController> feedPublishScreenOfClass(std::string_view className) {
    // An unknown class and a class without a maker both give null, which the callers take as a
    // screen that can't be opened.
    const KNControllerClass* screenClass = KNControllerFactory::classNamed(className);
    return screenClass && screenClass->make ? screenClass->make() : nullptr;
}

// Hands the own picker's result to the feed, which the picker does not know.
class FeedImagePickerRelay : public KNImagePickerControllerDelegate {
public:
    // The feed is held weakly, so a picker that outlives the feed screen finds nothing to report
    // to and its result is dropped.
    explicit FeedImagePickerRelay(std::weak_ptr<KNNewsFeedNativeViewController> feed) : feed_(std::move(feed)) {}
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController&,
                                                              const base::Value& info) override {
        if (const auto feed = feed_.lock()) {
            feed->knImagePickerControllerDidFinishPickingMediaWithInfo(info);
        }
    }
    void knImagePickerControllerDidCancel(KNImagePickerController& picker) override {
        picker.dismissModalViewController();
    }

private:
    std::weak_ptr<KNNewsFeedNativeViewController> feed_;
};

} // namespace

// Routes a tap by the button's tag. The advert page is closed first, whichever button was tapped,
// so it isn't open when a publishing screen comes up.
void KNNewsFeedPublishing::publishViewButtonAction(ui::Button& button) {
    sequence_.check();
    screen_.closeAdvertWebView();
    switch (button.tag()) {
    case KNNPublishView::kSpeakTag:
        speakBtnClick();
        break;
    case KNNPublishView::kStatusTag:
        statusbtnClick();
        break;
    case KNNPublishView::kPhotoTag:
        photobtnClick();
        break;
    case KNNPublishView::kCheckInTag:
        localebtnClick();
        break;
    default:
        break;
    }
}

// Tells whether a tap must be ignored: it comes within kPublishClickGuard of the last one and is
// on a different button. Photo followed at once by status is refused, while photo twice passes.
// The first tap of all has no earlier time to compare with and passes.
bool KNNewsFeedPublishing::checkPublisherClickTooFast(int32_t item) {
    sequence_.check();
    if (!lastClickPublishTime_) {
        RefreshLastPublisherClickTime();
        return false;
    }
    // A second tap on another button while the first one's screen comes up would stack two screens.
    return base::Clock::currentNow() - *lastClickPublishTime_ < kPublishClickGuard && item != lastClickPublishItem_;
}

void KNNewsFeedPublishing::RefreshLastPublisherClickTime() {
    sequence_.check();
    lastClickPublishTime_ = base::Clock::currentNow();
}

// The button handlers call this after a refused tap too, so each tap restarts the guard time and
// becomes the one that the next is compared with. It must come after the check, which would
// otherwise compare the tap with itself.
void KNNewsFeedPublishing::finishPublishClick(int32_t item) {
    RefreshLastPublisherClickTime();
    lastClickPublishItem_ = item;
}

// Shows a screen with the publish listener attached. The flag is set once the screen has been
// handed over and stays until modelViewDidDismiss clears it; a null screen or a missing app
// delegate leaves it unchanged.
void KNNewsFeedPublishing::presentPublisher(const std::shared_ptr<ui::ViewController>& screen) {
    const auto delegate = KSAppDelegate::sharedInstance();
    if (!delegate || !screen) {
        return;
    }
    delegate->presentModelViewController(screen, screen_.publishListener(),
                                         KNPublisherViewController::kSlideAnimation);
    hasPublishAction_ = true;
}

void KNNewsFeedPublishing::speakBtnClick() {
    sequence_.check();
    if (!checkPublisherClickTooFast(kPublishVoice)) {
        // Voice playback is stopped before the recorder opens, so that a playing feed doesn't
        // sound into the new recording.
        KNNewsFeedNativeViewController::stopVoicePlayback();
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10908");
        presentPublisher(feedPublishScreenOfClass(kRecordScreenClass));
    }
    finishPublishClick(kPublishVoice);
}

// The picker doesn't go through presentPublisher, so this path neither attaches the publish
// listener nor sets hasPublishAction_.
void KNNewsFeedPublishing::photobtnClick() {
    sequence_.check();
    if (!checkPublisherClickTooFast(kPublishPhoto)) {
        showImagePickerContoller();
    }
    finishPublishClick(kPublishPhoto);
}

void KNNewsFeedPublishing::statusbtnClick() {
    sequence_.check();
    if (!checkPublisherClickTooFast(kPublishStatus)) {
        KNNewsFeedNativeViewController::stopVoicePlayback();
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10304");
        auto publisher = KNBaseViewController::make<KNPublisherViewController>();
        // The type is set before the publisher is presented, so the screen already knows its kind
        // when it comes up.
        publisher->setPublishType(kPublishTypeStatus);
        presentPublisher(publisher);
    }
    finishPublishClick(kPublishStatus);
}

// The listener serves twice here: as the place list's delegate, which receives the chosen place,
// and, through presentPublisher, as the listener of the presented screen.
void KNNewsFeedPublishing::localebtnClick() {
    sequence_.check();
    if (!checkPublisherClickTooFast(kPublishCheckIn)) {
        KNNewsFeedNativeViewController::stopVoicePlayback();
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10306");
        // The chosen place comes back here, to open the check-in publisher in the list's place.
        presentPublisher(
            HomeRoutes::makePlaceList(std::static_pointer_cast<KNPoiListDelegate>(screen_.publishListener())));
    }
    finishPublishClick(kPublishCheckIn);
}

bool KNNewsFeedPublishing::modelViewDidDismiss() {
    sequence_.check();
    hasPublishAction_ = false;
    return true;
}

// --- Photo and place hand-offs

void KNNewsFeedPublishing::showImagePickerContoller() {
    sequence_.check();
    const auto delegate = KSAppDelegate::sharedInstance();
    if (!delegate) {
        return;
    }
    // The registered picker screen is preferred, and its result comes back later through the
    // relay. The device's picker below instead returns its photo directly from the call.
    if (const auto picker = feedPublishScreenOfClass(kImagePickerScreenClass)) {
        // A registered screen of another class is still presented, but without a relay, because it
        // has no such delegate to set.
        if (const auto own = std::dynamic_pointer_cast<KNImagePickerController>(picker)) {
            // The member keeps the relay alive beyond this call, while the picker is on screen;
            // opening the picker again replaces it.
            imagePickerRelay_ = std::make_shared<FeedImagePickerRelay>(
                std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(screen_.shared_from_this()));
            own->setImagePickerControllerDelegate(imagePickerRelay_);
        }
        delegate->presentModelViewController(picker, KNPublisherViewController::kSlideAnimation);
        return;
    }
    // Without the photo picker screen the device's own picker chooses from the photo library, as the
    // publisher's add button does; its photo goes to the photo publisher.
    if (const auto picked = device::ImagePicker::pick(device::ImagePickerSource::PhotoLibrary)) {
        presentPhotoPublisher(KNPublisherMultiPicsContainerView::pickedPhotos({*picked}));
    }
}

// The picker's result arrives here through the relay. The picker is dismissed before the photo
// publisher is presented, so the publisher doesn't open on top of it.
void KNNewsFeedPublishing::knImagePickerControllerDidFinishPickingMediaWithInfo(const base::Value& info) {
    sequence_.check();
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->dismissModelViewController(0);
        presentPhotoPublisher(info);
    }
}

// Wraps the picked media in a dictionary under kPickedMediaKey before it reaches the publisher.
// Both picker paths end here, so they give the publisher the same form of input.
void KNNewsFeedPublishing::presentPhotoPublisher(const base::Value& info) {
    sequence_.check();
    const auto delegate = KSAppDelegate::sharedInstance();
    if (!delegate) {
        return;
    }
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(base::Dictionary{{std::string(kPickedMediaKey), info}}));
    publisher->setPublishType(kPublishTypePhoto);
    delegate->presentModelViewController(publisher, KNPublisherViewController::kSlideAnimation);
}

// Unlike presentPhotoPublisher, this passes the info on as it is, so the caller must supply the
// complete dictionary that the publisher expects.
void KNNewsFeedPublishing::showphotoPage(const base::Value& info) {
    sequence_.check();
    const auto delegate = KSAppDelegate::sharedInstance();
    if (!delegate) {
        return;
    }
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(info);
    publisher->setPublishType(kPublishTypePhoto);
    delegate->presentModelViewController(publisher, KNPublisherViewController::kSlideAnimation);
}

// The place list's answer arrives here; a null place opens nothing and leaves the current screen
// as it is.
void KNNewsFeedPublishing::didSlectedPoiItem(const base::Value& place) {
    sequence_.check();
    if (!place.isNull()) {
        showReportPage(place);
    }
}

// Opens the check-in publisher with the chosen place as its info. The publish listener is handed
// over again along with the new screen, because the list it was attached to is being replaced.
void KNNewsFeedPublishing::showReportPage(const base::Value& place) {
    sequence_.check();
    const auto delegate = KSAppDelegate::sharedInstance();
    if (!delegate) {
        return;
    }
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(place);
    publisher->setPublishType(kPublishTypeCheckIn);
    // The place list gives way to the publisher instead of staying under it.
    delegate->setModelViewControllers({publisher}, {screen_.publishListener()},
                                      KNPublisherViewController::kSlideAnimation);
}
