/*
 * Runs the face-to-face screen: it slides in the member's own card, sends a match request with the
 * position when the phone is shaken, polls for the answer and swaps in the partner's card, whose
 * buttons add, focus, chat with or visit that person. type_ says which card is current and steers
 * the overlay, the cover request and the clean-up after a slide. canResponseShake_ is cleared
 * while a request runs, so a second shake does not start another. timeoutTimer_ measures a whole
 * chain of polls, and timer_ hides the overlay after a result. Network and timer callbacks hold
 * the screen weakly and do nothing once it is gone.
 */
#include "KNClasses/Places/KNMotionShakeViewController.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Places/KCShakePostRequest.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCFriendsRequests.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/media/SystemSound.h"
#include "platform/ui/Application.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"

namespace {

// The overlay spans y 44 to 219 and a lowered card starts at y 160, so the two share a band of 59
// points.
constexpr double kOverlayHeight = 175;
constexpr double kLookingTop = 160;
// The server's code of a full special-focus list.
constexpr int32_t kFocusListFullCode = 20505;

// The reply's "rt": a missing one counts as 1.
int64_t shakeResultOf(const base::Value& reply) {
    return reply.find("rt").asInt64().value_or(1);
}

// The flag may come as a boolean or as a number; a missing one means no. A poll reply with neither
// "rt" nor "retry" therefore ends the polling: it counts as result 1 without a retry.
bool shakeRetryOf(const base::Value& reply) {
    const base::Value& retry = reply.find("retry");
    return retry.asBool().value_or(retry.asInt64().value_or(0) != 0);
}

int64_t shakeMemberId() {
    return KCMainUser::sharedInstance()->userId().value_or(0);
}

} // namespace

// Passes location reports and alert answers on to the screen. The screen owns this object and is
// referred back to weakly, so the two do not keep each other alive; a call that comes after the
// screen has gone is dropped, and an alert then gets false.
class KNMotionShakeViewController::Listener final : public KCLocationManagerDelegate, public KVAlertViewDelegate {
public:
    explicit Listener(std::weak_ptr<KNMotionShakeViewController> screen) : screen_(std::move(screen)) {}
    void KCLocMgrNewLocation(const KCLocationReport& report) override {
        if (const auto screen = screen_.lock()) {
            screen->KCLocMgrNewLocation(report);
        }
    }
    bool commonAlertViewDone(KVAlertView& alert) override {
        const auto screen = screen_.lock();
        return screen ? screen->commonAlertViewDone(alert) : false;
    }

private:
    std::weak_ptr<KNMotionShakeViewController> screen_;
};

// Created on first use and not in the constructor, because shared_from_this() needs a shared_ptr
// that already owns the screen. The result is kept in listener_, since the delegates are handed
// out as weak pointers and would expire at once without an owner.
std::shared_ptr<KNMotionShakeViewController::Listener> KNMotionShakeViewController::listener() {
    if (!listener_) {
        listener_ =
            std::make_shared<Listener>(std::static_pointer_cast<KNMotionShakeViewController>(shared_from_this()));
    }
    return listener_;
}

KNMotionShakeViewController::KNMotionShakeViewController()
    : locManager_(KCLocationManager::create()), shakeManager_(std::make_unique<KNMotionShakeManager>()),
      shakeSound_(media::SystemSound::create(KLBundle::resourcePath() / "motionShake.wav")),
      matchSound_(media::SystemSound::create(KLBundle::resourcePath() / "acceptFriend.wav")) {
    locManager_->setKeepOpening(false);
}

KNMotionShakeViewController::~KNMotionShakeViewController() {
    // The location manager and the alert are cut off before the members go, so neither can call
    // into a half-destroyed screen.
    locManager_->setDelegate({});
    if (alertView_) {
        alertView_->setDelegate({});
    }
    shakeManager_->stop();
    // An id of 0 stands for no sound, here as in playAlert(), so there is nothing to dispose of.
    for (const uint32_t sound : {shakeSound_, matchSound_}) {
        if (sound != 0) {
            media::SystemSound::dispose(sound);
        }
    }
}

void KNMotionShakeViewController::playAlert(uint32_t sound) {
    // Whatever the sound switches.
    if (sound != 0) {
        media::SystemSound::playAlert(sound);
    }
}

// The area shared by the background and the cards. On a 320 by 480 screen it is {0, 44, 320, 416},
// which ends at y 460.
gfx::Rect KNMotionShakeViewController::contentFrame() const {
    const gfx::Size screen = gfx::Screen::size();
    return {0, 44, screen.width, screen.height - 64};
}

void KNMotionShakeViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle("面对面");
    const auto self = std::static_pointer_cast<KNMotionShakeViewController>(shared_from_this());
    locManager_->setDelegate(std::weak_ptr<KCLocationManagerDelegate>(listener()));
    shakeManager_->setShakeDelegate(std::weak_ptr<KNMotionShakeDelegate>(self));
    // Dark under the background picture, whose light texts and cards sit over it; nothing of the screen below
    // shows through.
    view()->setBackgroundColor(gfx::Color::rgb255(38, 42, 48));
    backgroundView_ = ui::ImageView::create(contentFrame());
    backgroundView_->setImage(KCResManager::sharedInstance()->imageForKey("motion_main_bg"));
    view()->addSubview(backgroundView_);
    // Stands in until profileViewAction() brings the own card; changeView() then fades it out and
    // drops it.
    preView_ = KNMotionShakePreView::create(contentFrame());
    view()->addSubview(preView_);
    // The cards slide in from above, so the bar has to lie over them. Whoever adds a card later
    // must raise the bar again, as profileViewAction() and enterFriendView() do.
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
}

void KNMotionShakeViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    profileTimer_.start(kProfileDelay, false,
                        base::bindWeak(this, [](KNMotionShakeViewController& screen) { screen.profileViewAction(); }));
    startLocating();
}

void KNMotionShakeViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    // The sensor is tied to visibility: it starts here and stops in viewWillDisappear(), so a
    // covered screen gets no new samples.
    shakeManager_->start();
    isDisAppear_ = false;
}

void KNMotionShakeViewController::viewWillDisappear(bool animated) {
    KNNavigationViewController::viewWillDisappear(animated);
    shakeManager_->stop();
    // Read by the request callbacks: a reply that comes while the screen is hidden does not
    // schedule the next poll.
    isDisAppear_ = true;
}

// --- Location

void KNMotionShakeViewController::startLocating() {
    if (KCLocationManager::isLocationServicesEnabled()) {
        canLocate_ = true;
        locManager_->startUpdateLocation();
    } else {
        canLocate_ = false;
        showOpenLocationAlertView();
    }
}

// A report has three outcomes: a location is stored and sets hasFix_, an error is shown, and a
// report with neither just clears canLocate_. The last stored coordinates survive a failure.
void KNMotionShakeViewController::KCLocMgrNewLocation(const KCLocationReport& report) {
    if (const auto& location = report.location) {
        canLocate_ = true;
        hasFix_ = true;
        latitude_ = location->latitude;
        longitude_ = location->longitude;
        return;
    }
    canLocate_ = false;
    if (report.error.ok()) {
        return;
    }
    // A denied permission gets the alert with a delegate, which also holds back shakes from the
    // sensor while it is up; other errors get a plain message.
    if (report.error.code() == KCLocationManager::kDeniedCode) {
        showOpenLocationAlertView();
    } else {
        say(report.error.titleForError());
    }
}

void KNMotionShakeViewController::showOpenLocationAlertView() {
    // canShowAlertView_ is false from showing the alert until commonAlertViewDone(), so repeated
    // shakes or reports do not stack alerts.
    if (!canShowAlertView_) {
        return;
    }
    alertView_ =
        KVAlertView::alertViewWith(KCError::errorWithCode(KCLocationManager::kDeniedCode, std::nullopt).titleForError(),
                                   std::nullopt, std::weak_ptr<KVAlertViewDelegate>(listener()), false);
    alertView_->show();
    canShowAlertView_ = false;
}

bool KNMotionShakeViewController::commonAlertViewDone(KVAlertView&) {
    canShowAlertView_ = true;
    alertView_.reset();
    return true;
}

// --- Cards

void KNMotionShakeViewController::profileViewAction() {
    if (!isViewLoaded()) {
        return;
    }
    gfx::Rect frame = contentFrame();
    // Places the card just above the visible area: with a height of 416 it starts at y -372 and
    // its lower edge sits at 44, from where changeView() moves it down.
    frame.origin.y = 44 - frame.height();
    profileView_ = KNMotionShakeProfileView::create(frame);
    profileView_->setData(KNMotionShakeData::fromMainUser());
    view()->addSubview(profileView_);
    // The order of these two steps matters: the menu goes over the new card, and the bar then goes
    // over the menu.
    if (const auto menu = extendViewController(); menu && menu->view()) {
        view()->bringSubviewToFront(menu->view());
    }
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
    // Has to be set before getUserCoverRequest(), which picks the user id by type_, and before the
    // end of the slide, where changeView() decides by it which old view to remove.
    type_ = OwnCard;
    changeView(preView_, profileView_);
    getUserCoverRequest();
}

// Fades out the old view while the new one drops to y 44. from may be null, to may not.
void KNMotionShakeViewController::changeView(const ui::ViewPtr& from, const ui::ViewPtr& to) {
    ui::View::animate(
        kCardSlide,
        [from, to] {
            if (from) {
                from->setAlpha(0);
            }
            gfx::Rect frame = to->frame();
            frame.origin.y = 44;
            to->setFrame(frame);
        },
        base::bindWeak(this, [](KNMotionShakeViewController& screen, bool) {
            // type_ is read when the slide ends, not when it starts. That lets enterFriendView()
            // set MatchedCard after calling changeView() and still have the own card removed here.
            if (screen.type_ == OwnCard && screen.preView_) {
                screen.preView_->removeFromSuperview();
                screen.preView_.reset();
            } else if (screen.type_ == MatchedCard && screen.profileView_) {
                screen.profileView_->removeFromSuperview();
                screen.profileView_.reset();
            }
        }));
}

void KNMotionShakeViewController::getUserCoverRequest() {
    // The card type at sending time travels with the request. If a match replaces the own card
    // before the answer arrives, applyCover() sees another type_ and drops the cover of the wrong
    // person.
    const int forType = type_;
    const int64_t uid = forType == OwnCard ? shakeMemberId() : friendId();
    auto cover = KCGeneralRequestAssistant::requestAssistant();
    cover->setOnCompletion(
        base::bindWeak(this, [forType](KNMotionShakeViewController& screen, const base::Value& reply) {
            screen.applyCover(reply, forType);
        }));
    // A cover is decoration: on failure the card simply keeps what it shows.
    cover->setOnError([](const KCError&) {});
    cover->sendQuery(base::Dictionary{{"uid", base::Value(uid)},
                                      {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
                     "photos/getCover");
}

void KNMotionShakeViewController::applyCover(const base::Value& reply, int forType) {
    if (!reply.isDictionary() || type_ != forType) {
        return;
    }
    const auto card = shownCard();
    const auto cover = card ? card->coverView() : nullptr;
    if (!cover) {
        return;
    }
    // Reads a number sent as a fraction or as an integer; a missing one becomes 0.
    const auto number = [&reply](std::string_view key) {
        const base::Value& value = reply.find(key);
        return static_cast<float>(value.asDouble().value_or(value.asInt64().value_or(0)));
    };
    const base::Value& photo = reply.find("photo_id");
    // The id may be a number or text. Anything that does not parse becomes 0, which selects the
    // full-size cover without a crop position.
    const int64_t photoId =
        photo.asInt64().value_or(photo.asString() ? std::atoll(std::string(*photo.asString()).c_str()) : 0);
    if (photoId != 0) {
        cover->setHeadWidth(67);
        cover->setCoverPosition(
            CGCoverScale{number("x_scale"), number("y_scale"), number("width_scale"), number("height_scale")},
            number("thumb_width"));
    } else {
        cover->setIsFullSize(true);
    }
    const auto xlarge = reply.find("img_xlarge").asString();
    const auto large = reply.find("img_large").asString();
    // The extra large picture wins if its address is present and not empty, otherwise the large
    // one is used. With neither, no image is loaded.
    const std::string url(xlarge && !xlarge->empty() ? *xlarge : large.value_or(""));
    if (!url.empty()) {
        cover->setImageWithURL(url);
    }
}

std::shared_ptr<KNMotionShakeCardBase> KNMotionShakeViewController::shownCard() const {
    if (type_ == OwnCard) {
        return profileView_;
    }
    if (type_ == MatchedCard) {
        return targetView_;
    }
    return nullptr;
}

int64_t KNMotionShakeViewController::friendId() const {
    // Read afresh from the last reply kept in friendData_, so the id follows as soon as that is
    // replaced. It is 0 while there is no "user_id" number.
    return friendData_.find("user_id").asInt64().value_or(0);
}

void KNMotionShakeViewController::enterFriendView() {
    KNMotionShakeData data = KNMotionShakeData::fromReply(base::Value(friendData_));
    // The partner's card is built and slid in once; a later call finds it in place and only gives
    // it new data.
    if (!targetView_) {
        gfx::Rect frame = contentFrame();
        frame.origin.y = 44 - frame.height();
        targetView_ = KNMotionShakeTargetView::create(frame);
        targetView_->setDelegate(std::static_pointer_cast<KNMotionShakeViewController>(shared_from_this()));
        view()->addSubview(targetView_);
        if (const auto menu = extendViewController(); menu && menu->view()) {
            view()->bringSubviewToFront(menu->view());
        }
        if (navBar()) {
            view()->bringSubviewToFront(navBar());
        }
        changeView(profileView_, targetView_);
    }
    targetView_->setData(data);
    // Set before the cover request, which would otherwise ask for the member's own cover.
    type_ = MatchedCard;
    getUserCoverRequest();
}

// Updates the partner's card in place, after a new match or a successful add. Without such a card
// it falls back to enterFriendView(), which creates it.
void KNMotionShakeViewController::refreshFriendView() {
    if (!targetView_) {
        enterFriendView();
        return;
    }
    targetView_->setData(KNMotionShakeData::fromReply(base::Value(friendData_)));
    targetView_->setNeedsLayout();
    getUserCoverRequest();
}

// --- Shaking

void KNMotionShakeViewController::didShake(KNMotionShakeManager&) {
    // Sensor samples are not bound to the foreground, so a shake counts only while the application
    // is active.
    if (ui::Application::sharedInstance().applicationState() != base::ApplicationState::Active) {
        return;
    }
    if (!KCLocationManager::isLocationServicesEnabled()) {
        showOpenLocationAlertView();
        return;
    }
    // Before the first report (the window is 3 s) the fix collected so far stands in.
    if (!canLocate_ || !hasFix_) {
        if (const auto& current = locManager_->currentLoc()) {
            latitude_ = current->latitude;
            longitude_ = current->longitude;
        }
        canLocate_ = true;
    }
    // Requires a card on screen, no request under way and no open location alert.
    if ((type_ == OwnCard || type_ == MatchedCard) && canResponseShake_ && canShowAlertView_) {
        acceptShake(true);
    }
}

// The second way in, for shakes that the UI system reports. One movement may arrive here and
// through didShake(); the first to be accepted clears canResponseShake_, which turns the other
// away. This way plays no shake sound.
void KNMotionShakeViewController::motionEnded(ui::EventSubtype motion, const ui::Event& event) {
    if (motion != ui::EventSubtype::MotionShake) {
        KNNavigationViewController::motionEnded(motion, event);
        return;
    }
    if (!canLocate_) {
        showOpenLocationAlertView();
    } else if ((type_ == OwnCard || type_ == MatchedCard) && canResponseShake_) {
        acceptShake(false);
    }
}

void KNMotionShakeViewController::acceptShake(bool withSound) {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10284");
    // A result from the previous attempt may still be waiting to hide the overlay. Left running,
    // that timer would hide the overlay of the new search.
    timer_.stop();
    startMatchRequest();
    showLookingView();
    canResponseShake_ = false;
    if (withSound) {
        playAlert(shakeSound_);
    }
}

std::shared_ptr<KCShakePostRequest> KNMotionShakeViewController::request() {
    return KCShakePostRequest::simpleRequest();
}

// Takes the server's milliseconds and schedules in seconds: 1500 becomes 1.5, and a negative value
// becomes 0. The call is dropped if the screen is gone by then.
void KNMotionShakeViewController::after(double milliseconds, void (KNMotionShakeViewController::*call)()) {
    base::RunLoop::main().performAfterDelay(
        std::max(0.0, milliseconds) / 1000.0,
        base::bindWeak(this, [call](KNMotionShakeViewController& screen) { (screen.*call)(); }));
}

void KNMotionShakeViewController::startMatchRequest() {
    auto shake = request();
    shake->setOnCompletion(base::bindWeak(this, [](KNMotionShakeViewController& screen, const base::Value& reply) {
        // Result 0 means the shake was registered, not that a partner was found. Polling starts
        // after "timeval" milliseconds, at once if that is missing, and the timeout starts
        // counting now.
        if (shakeResultOf(reply) == 0) {
            if (!screen.isDisAppear_) {
                screen.after(reply.find("timeval").asDouble().value_or(0),
                             &KNMotionShakeViewController::startPollMatchRequest);
                screen.startTimeoutTimer();
            }
            return;
        }
        // No partner, or an answer the service does not define: the attempt ends.
        screen.changeLookingViewStatus(KNMotionShakeLookingView::NoneFound);
        screen.canResponseShake_ = true;
    }));
    shake->setOnError(base::bindWeak(this, [](KNMotionShakeViewController& screen, const KCError&) {
        screen.changeLookingViewStatus(KNMotionShakeLookingView::NoneFound);
        screen.canResponseShake_ = true;
    }));
    const auto& ticket = KCMainUser::sharedInstance()->ticket();
    // The time goes out in milliseconds since 1970, and longitude comes before latitude.
    shake->sendQuery(std::nullopt, KCShakePostRequest::shakePath(ticket.value_or(""), shakeMemberId(),
                                                                 base::Date::now().timeIntervalSince1970() * 1000.0,
                                                                 longitude_, latitude_));
}

void KNMotionShakeViewController::startPollMatchRequest() {
    auto poll = request();
    poll->setOnCompletion(base::bindWeak(this, [](KNMotionShakeViewController& screen, const base::Value& reply) {
        const int64_t result = shakeResultOf(reply);
        if (result == 0) {
            screen.playAlert(screen.matchSound_);
            screen.timeoutTimer_.stop();
            // Must come before the card changes: hideLookingView() picks the card to move back by
            // type_, and enterFriendView() sets that to MatchedCard.
            screen.hideLookingView();
            screen.friendData_ = reply.asDictionary();
            screen.type_ == KNMotionShakeViewController::OwnCard ? screen.enterFriendView()
                                                                 : screen.refreshFriendView();
            screen.canResponseShake_ = true;
            return;
        }
        // Not decided yet: ask again after "interval" milliseconds. The timeout timer is not
        // restarted, so it counts from the first request and not from the latest poll.
        if (result == 1 && shakeRetryOf(reply)) {
            if (!screen.isDisAppear_) {
                screen.after(reply.find("interval").asDouble().value_or(0),
                             &KNMotionShakeViewController::startPollMatchRequest);
            }
            return;
        }
        // What remains is a refusal or a result 1 without retry: the attempt ends and shaking is
        // open again.
        screen.timeoutTimer_.stop();
        screen.changeLookingViewStatus(KNMotionShakeLookingView::NoneFound);
        screen.canResponseShake_ = true;
    }));
    poll->setOnError(base::bindWeak(this, [](KNMotionShakeViewController& screen, const KCError&) {
        screen.timeoutTimer_.stop();
        screen.changeLookingViewStatus(KNMotionShakeLookingView::NoneFound);
        screen.canResponseShake_ = true;
    }));
    poll->sendQuery(std::nullopt, KCShakePostRequest::matchPath(shakeMemberId()));
}

// Works in two steps like matching: this request asks for the friendship, and result 0 leads to
// polling for the outcome. The loading view stays up through a result of 0 and is taken down by
// the polling.
void KNMotionShakeViewController::startAddFriendRequest() {
    auto add = request();
    add->setOnCompletion(base::bindWeak(this, [](KNMotionShakeViewController& screen, const base::Value& reply) {
        const int64_t result = shakeResultOf(reply);
        screen.canResponseShake_ = true;
        if (result == 0) {
            if (!screen.isDisAppear_) {
                screen.after(reply.find("timeval").asDouble().value_or(0),
                             &KNMotionShakeViewController::startPollAddFriendRequest);
                screen.startTimeoutTimer();
            }
            return;
        }
        screen.hideLoadingView();
        // Result 2 has its own message, about the other person's privacy settings; other failures
        // share a general one.
        screen.say(result == 2 ? "由于对方隐私设置，暂时不能加为好友" : "加为好友失败");
    }));
    add->setOnError(base::bindWeak(this, [](KNMotionShakeViewController& screen, const KCError&) {
        screen.hideLoadingView();
        screen.canResponseShake_ = true;
        screen.say("加为好友失败");
    }));
    add->sendQuery(std::nullopt, KCShakePostRequest::addFriendPath(shakeMemberId(), friendId()));
}

void KNMotionShakeViewController::startPollAddFriendRequest() {
    auto poll = request();
    poll->setOnCompletion(base::bindWeak(this, [](KNMotionShakeViewController& screen, const base::Value& reply) {
        const int64_t result = shakeResultOf(reply);
        // Still waiting for the outcome, so the loading view and the timeout timer are left as
        // they are.
        if (result == 1 && shakeRetryOf(reply)) {
            if (!screen.isDisAppear_) {
                screen.after(reply.find("interval").asDouble().value_or(0),
                             &KNMotionShakeViewController::startPollAddFriendRequest);
            }
            return;
        }
        screen.hideLoadingView();
        screen.timeoutTimer_.stop();
        screen.canResponseShake_ = true;
        if (result == 0) {
            // The successful reply carries the person's record again. It replaces friendData_
            // before the refresh, because the card is filled from there.
            screen.friendData_ = reply.asDictionary();
            screen.refreshFriendView();
            screen.say("加为好友成功");
        } else {
            screen.say("加为好友失败");
        }
    }));
    poll->setOnError(base::bindWeak(this, [](KNMotionShakeViewController& screen, const KCError&) {
        screen.hideLoadingView();
        screen.timeoutTimer_.stop();
        screen.canResponseShake_ = true;
        screen.say("加为好友失败");
    }));
    poll->sendQuery(std::nullopt, KCShakePostRequest::addResultPath(shakeMemberId(), friendId()));
}

void KNMotionShakeViewController::startTimeoutTimer() {
    // One timer serves both the match polling and the add-friend polling.
    timeoutTimer_.start(kPollTimeout, false,
                        base::bindWeak(this, [](KNMotionShakeViewController& screen) { screen.pollTimeoutAction(); }));
}

void KNMotionShakeViewController::pollTimeoutAction() {
    // With a partner's card on screen the overlay says timed out; with the own card it says that
    // nobody was found.
    changeLookingViewStatus(type_ == MatchedCard ? KNMotionShakeLookingView::TimedOut
                                                 : KNMotionShakeLookingView::NoneFound);
    canResponseShake_ = true;
}

// --- The card's buttons

void KNMotionShakeViewController::processAction(int action) {
    switch (action) {
    case AddFriend:
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10285");
        startAddFriendRequest();
        showLoadingView("请稍后...");
        canResponseShake_ = false;
        break;
    case Focus:
        startAddFocusRequest();
        break;
    case Chat:
        enterChatView();
        break;
    case Home:
        enterProfilePage();
        break;
    default:
        break;
    }
}

void KNMotionShakeViewController::startAddFocusRequest() {
    const int64_t uid = friendId();
    // Read once before sending and captured by both callbacks, so that path, button and message
    // agree. If true, the request goes to delFocusFriend and the button is then set to false.
    const bool wasFocus = KCDataPersistenceAssistant::isFocusFriend(uid);
    // The limit matters only for adding; someone already on a full list can still be taken off it.
    if (!wasFocus && KCDataPersistenceAssistant::isFoucsFriendOverLimit()) {
        say(KCError::errorWithCode(kFocusListFullCode, std::nullopt).titleForError());
        return;
    }
    showLoadingView("请稍后...");
    canResponseShake_ = false;
    auto change = KCGeneralRequestAssistant::requestAssistant();
    change->setOnCompletion(base::bindWeak(this, [wasFocus](KNMotionShakeViewController& screen, const base::Value&) {
        screen.hideLoadingView();
        std::make_shared<KCFocusFriendsListRequest>()->sendFocusFriendsResuest();
        if (screen.targetView_) {
            // The button is turned from wasFocus and not from a new lookup, so it does not depend
            // on when the list request above finishes.
            screen.targetView_->changeFocusButtonText(!wasFocus);
        }
        screen.say(wasFocus ? "取消特别关注成功" : "添加特别关注成功");
        screen.canResponseShake_ = true;
    }));
    change->setOnError(base::bindWeak(this, [wasFocus](KNMotionShakeViewController& screen, const KCError&) {
        screen.hideLoadingView();
        screen.say(wasFocus ? "取消特别关注失败" : "添加特别关注失败");
        screen.canResponseShake_ = true;
    }));
    change->sendQuery(base::Dictionary{{"uid", base::Value(uid)},
                                       {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
                      wasFocus ? "friends/delFocusFriend" : "friends/addFocusFriend");
}

void KNMotionShakeViewController::enterChatView() {
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    // The name comes from the last reply and is empty if that has none; the id is passed as text
    // here, while enterProfilePage() passes the number.
    ChatRoutes::kDialogue.pushOn(navigation, {std::to_string(friendId()),
                                              std::string(friendData_.find("user_name").asString().value_or("")),
                                              std::nullopt, ChatRoutes::Dialogue::talkDomain(), std::nullopt});
}

void KNMotionShakeViewController::enterProfilePage() {
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    HomeRoutes::kUserHome.pushOn(navigation,
                                 {friendId(), std::string(friendData_.find("user_name").asString().value_or("")),
                                  std::string(friendData_.find("head_url").asString().value_or(""))});
}

// --- The overlay

void KNMotionShakeViewController::showLookingView() {
    // Mode and cards are copied into the animation, which keeps the cards alive and leaves the
    // block unaffected by a later change of type_.
    const int mode = type_;
    const auto own = profileView_;
    const auto matched = targetView_;
    ui::View::animate(kOverlaySlide, [mode, own, matched] {
        const auto moveDown = [](const ui::ViewPtr& card) {
            gfx::Rect frame = card->frame();
            frame.origin.y = kLookingTop;
            card->setFrame(frame);
        };
        if (mode == OwnCard && own) {
            moveDown(own);
            own->promptLabel()->setAlpha(0);
            own->promptDetailLabel()->setAlpha(0);
        } else if (mode == MatchedCard && matched) {
            moveDown(matched);
            matched->nameLabel()->setAlpha(0);
            matched->shakeView()->setAlpha(0);
            // The buttons of the partner's card are blocked during a search, so that no action
            // runs for a person who may be about to be replaced. Either control may be null.
            for (const ui::ViewPtr& control : {ui::ViewPtr(matched->addFriendButton()), matched->processView()}) {
                if (control) {
                    control->setUserInteractionEnabled(false);
                }
            }
        }
    });
    // An overlay from the last attempt may still exist, perhaps fading out. It is made opaque
    // again and reused, and the alpha of 1 tells the fade's completion to leave it alone.
    if (lookingView_) {
        lookingView_->setAlpha(1);
        lookingView_->changeStatus(KNMotionShakeLookingView::Looking);
        return;
    }
    lookingView_ = KNMotionShakeLookingView::create({0, 44, gfx::Screen::size().width, kOverlayHeight});
    view()->addSubview(lookingView_);
}

void KNMotionShakeViewController::hideLookingView() {
    if (!lookingView_) {
        return;
    }
    const auto overlay = lookingView_;
    // At most one of the two is set, so the block restores just the card that showLookingView()
    // lowered: position, labels and buttons.
    const auto own = type_ == OwnCard ? profileView_ : nullptr;
    const auto matched = type_ == MatchedCard ? targetView_ : nullptr;
    ui::View::animate(
        kOverlaySlide,
        [overlay, own, matched] {
            overlay->setAlpha(0);
            const auto moveUp = [](const ui::ViewPtr& card) {
                gfx::Rect frame = card->frame();
                frame.origin.y = 44;
                card->setFrame(frame);
            };
            if (own) {
                moveUp(own);
                own->promptLabel()->setAlpha(1);
                own->promptDetailLabel()->setAlpha(1);
            }
            if (matched) {
                moveUp(matched);
                matched->nameLabel()->setAlpha(1);
                matched->shakeView()->setAlpha(1);
                for (const ui::ViewPtr& control : {ui::ViewPtr(matched->addFriendButton()), matched->processView()}) {
                    if (control) {
                        control->setUserInteractionEnabled(true);
                    }
                }
            }
        },
        base::bindWeak(this, [overlay](KNMotionShakeViewController& screen, bool) {
            // A shake during the fade brought the overlay back.
            if (overlay->alpha() > 0) {
                return;
            }
            overlay->removeFromSuperview();
            // Cleared only if the member still points to the overlay that faded, so that a newer
            // one is not lost.
            if (screen.lookingView_ == overlay) {
                screen.lookingView_.reset();
            }
        }));
}

void KNMotionShakeViewController::changeLookingViewStatus(int status) {
    if (lookingView_) {
        lookingView_->changeStatus(status);
    }
    // A status other than Looking is a result: it stays readable for kStatusSeconds before the
    // overlay goes. The timer starts even without an overlay, and hideLookingView() then returns
    // at once.
    if (status != KNMotionShakeLookingView::Looking) {
        startStatusTimer();
    }
}

void KNMotionShakeViewController::startStatusTimer() {
    timer_.start(kStatusSeconds, false,
                 base::bindWeak(this, [](KNMotionShakeViewController& screen) { screen.hideLookingView(); }));
}

// --- Messages

void KNMotionShakeViewController::showLoadingView(std::string text) {
    auto hud = ui::HUD::showHUDAddedTo(view(), true);
    hud->setLabelText(std::move(text));
    hud->setMargin(10);
    // A new HUD is added on each call, so a hidden one has to leave the view or they would pile
    // up.
    hud->setRemoveFromSuperViewOnHide(true);
}

void KNMotionShakeViewController::hideLoadingView() {
    if (isViewLoaded()) {
        ui::HUD::hideHUDForView(*view(), true);
    }
}

void KNMotionShakeViewController::say(std::string_view text) {
    // Replies can come at a time when no view is loaded; the message is then dropped.
    if (isViewLoaded()) {
        KLUtility::showSimpleAlertView(text, view());
    }
}
