/*
 * Shows a member's QR card and saves it as a picture. The handler makes a small button that
 * carries the member's id and name; a tap pushes the card screen with them. loadView() lays out
 * the card and sends two independent requests, one for the head picture and school line, one for
 * the address of the code picture. Whether that picture loads or a code is drawn locally, loading
 * ends in setControllerFinishLoadStatus(), which enables the button that leads to saveCard().
 */
#include "KNClasses/Home/KNNMetrixCodeHandler.h"

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Floors/Shell/Screens/UIViewKNNavigation.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "core/KCConfig.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/QRCode.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"

namespace {

// The labels and pictures in loadView() are placed by fixed numbers inside this size, so a change
// here means checking their frames too.
constexpr double kMetrixCardWidth = 280;
constexpr double kMetrixCardHeight = 365;

std::shared_ptr<ui::Label> metrixCardLabel(const gfx::Rect& frame, double size, gfx::Color colour) {
    auto label = ui::Label::create(frame);
    label->setFont(gfx::Font::systemFont(size));
    label->setTextColor(colour);
    label->setBackgroundColor(gfx::Color::clearColor());
    return label;
}

} // namespace

KNNMetrixCodeHandler& KNNMetrixCodeHandler::sharedHandler() {
    static base::NoDestructor<KNNMetrixCodeHandler> handler;
    // Holds nothing but its sequence: a fresh one answers on whichever sequence asks first.
    static const base::ResetRegistry::Registration reset("KNNMetrixCodeHandler", [] { handler->sequence_.detach(); });
    return *handler;
}

// Returns the button without adding it to a view; the caller places it in its own hierarchy, which
// showMetrixCode() later uses to find the navigation controller.
std::shared_ptr<KNNMetrixMiniButton> KNNMetrixCodeHandler::miniMetrixIconWithUserId(int64_t userId,
                                                                                    std::string userName) {
    sequence_.check();
    const double width = gfx::Screen::size().width;
    // Placed from the right edge: on a screen 320 wide, x is 320 - 36 = 284.
    auto button = std::make_shared<KNNMetrixMiniButton>(
        gfx::Rect(width - 36, 10, KNNMetrixMiniButton::kSide, KNNMetrixMiniButton::kSide), userId, std::move(userName));
    const auto skin = KCResManager::sharedInstance();
    button->setBackgroundImage(skin->imageForKey("profie_btn_QR_code"), ui::ControlStateNormal);
    button->setBackgroundImage(skin->imageForKey("profie_btn_QR_code_hl"), ui::ControlStateHighlighted);
    // The button holds this callback, so a strong pointer to itself would form a cycle and it
    // would never be freed.
    std::weak_ptr<KNNMetrixMiniButton> weak = button;
    button->addTarget(button.get(), ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto tapped = weak.lock()) {
            KNNMetrixCodeHandler::sharedHandler().showMetrixCode(*tapped);
        }
    });
    return button;
}

void KNNMetrixCodeHandler::showMetrixCode(const KNNMetrixMiniButton& button) {
    sequence_.check();
    const auto navigation = UIViewKNNavigation::navigationController(button);
    // A button that is not under a navigation controller has nowhere to push the card, so the tap
    // does nothing.
    if (!navigation) {
        return;
    }
    navigation->pushViewController(
        KNBaseViewController::make<KNMyMetrixCodeController>(button.userName(), button.userId()), true);
}

KNMyMetrixCodeController::KNMyMetrixCodeController(std::string userName, int64_t userId)
    : userName_(std::move(userName)), userId_(userId) {
    // Tested first because a signed-in member without a name also compares as empty, and a
    // nameless card would then be titled as the member's own.
    if (userName_.empty()) {
        setTitle("二维码");
    } else if (userName_ == KCMainUser::sharedInstance()->userName().value_or("")) {
        setTitle("我的二维码");
    } else {
        setTitle(userName_ + "的二维码");
    }
}

void KNMyMetrixCodeController::registerClass() {
    KNControllerClass screenClass;
    screenClass.name = std::string(kClassName);
    // Made without parameters, the screen has an empty name and id 0; the initialiser below is the
    // way to give it a member.
    screenClass.make = [] { return KNBaseViewController::make<KNMyMetrixCodeController>(std::string(), 0); };
    screenClass.isInstance = [](const ui::ViewController& screen) {
        return dynamic_cast<const KNMyMetrixCodeController*>(&screen) != nullptr;
    };
    screenClass.initialisers.emplace(
        std::string(KNControllerInitInfo::kInitWithParams),
        [](const base::Array& arguments) -> KNControllerClass::ScreenPtr {
            // Just the first argument is read, as a MetrixCard value. With no arguments an empty
            // value is decoded instead, which yields id 0 and an empty name.
            const auto card = HomeRoutes::MetrixCard::fromValue(arguments.empty() ? base::Value() : arguments.front());
            return KNBaseViewController::make<KNMyMetrixCodeController>(card.name, card.uid);
        });
    KNControllerFactory::registerClass(std::move(screenClass));
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

// The text that the locally drawn code encodes: the configured mobile web host and a path ending
// in the member's id.
std::string KNMyMetrixCodeController::cardLink(int64_t userId) {
    return "http://" + KCConfig::host("mobileWeb") + "/qr/profile/" + std::to_string(userId);
}

gfx::ImagePtr KNMyMetrixCodeController::genMetrixCode(int64_t userId) {
    return gfx::QRCode::image(cardLink(userId), kCodeSide);
}

void KNMyMetrixCodeController::loadView() {
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    view()->setFrame({0, 0, screen.width, screen.height - 20});
    view()->setBackgroundColor(gfx::Color::whiteColor());
    const auto skin = KCResManager::sharedInstance();
    // Lower on a tall screen, as the card sits in the middle of the space under the bar.
    const double top = screen.height >= 568 ? 105 : 64;
    // On a screen 568 high the card spans 105 to 470; on one 480 high it spans 64 to 429.
    auto card = ui::View::create({20, top, kMetrixCardWidth, kMetrixCardHeight});
    card_ = card;
    card->setBackgroundColor(gfx::Color::whiteColor());
    card->layer()->setCornerRadius(6);
    card->layer()->setBorderWidth(1);
    card->layer()->setBorderColor(gfx::Color::white(0.85));
    headView_ = KNUserHead::create({40, 26, 45, 45});
    // Stays until the info reply brings a usable head address, and for good if it brings none.
    headView_->setImage(skin->imageForKey("main_head_profile"));
    card->addSubview(headView_);
    auto name = metrixCardLabel({100, 30, 160, 20}, 16, gfx::Color::blackColor());
    name->setText(userName_);
    card->addSubview(name);
    const gfx::Color explain = skin->colorForKey("_hotRecNewsFeedExplain").value_or(gfx::Color::white(0.5));
    schoolLabel_ = metrixCardLabel({100, 52, 160, 20}, 12, explain);
    card->addSubview(schoolLabel_);
    qrCodeView_ = ui::ImageView::create({40, 90, 200, 200});
    qrCodeView_->setBackgroundColor(gfx::Color::whiteColor());
    card->addSubview(qrCodeView_);
    auto other = metrixCardLabel({5, 320, kMetrixCardWidth - 10, 20}, 12, explain);
    other->setTextAlignment(gfx::TextAlignment::Center);
    other->setText("扫描二维码,添加好友");
    card->addSubview(other);
    view()->addSubview(card);

    // The card is usable without this reply, so its errors show no message and loading does not
    // wait for it.
    infoRequest_ = KCBaseRequest::create();
    infoRequest_->setAutoShowError(false);
    infoRequest_->setOnCompletion(base::bindWeak(this, [](KNMyMetrixCodeController& screen, const base::Value& info) {
        const std::string head(info.find("head_url").asString().value_or(""));
        if (!head.empty()) {
            screen.headView_->setImageWithResetURL(head, gfx::Size(45, 45),
                                                   KCResManager::sharedInstance()->imageForKey("main_head_profile"));
        }
        // The member's own card says what the menu says of them (their network), not a job left long ago.
        const auto shown = KCDataPersistenceAssistant::getSchoolName().asString();
        // A missing signed-in id counts as 0, so the comparison still works with nobody signed in.
        const bool own = screen.userId_ == KCMainUser::sharedInstance()->userId().value_or(0);
        // The stored school name is used only if the card is the member's own and the name is not
        // empty; otherwise the line is derived from the reply.
        screen.schoolLabel_->setText(own && shown && !shown->empty() ? std::string(*shown) : schoolDescription(info));
    }));
    // A failed request leaves the default head picture and an empty school line.
    infoRequest_->setOnError([](const KCError&) {});
    infoRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                             {"uid", base::Value(userId_)},
                                             {"type", base::Value("1048575")}},
                            "user/getInfoForPrivate");

    // The button is set up before sendCodeRequest(), which disables it until the code is there.
    if (const auto& bar = navBar()) {
        bar->setRightButtonEnable(true);
        bar->rightButton()->setFrame({bar->rightButton()->frame().x(), bar->rightButton()->frame().y(), 40, 40});
        bar->rightButton()->setImage(skin->imageForKey("myqrdownload"), ui::ControlStateNormal);
        bar->rightButton()->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNMyMetrixCodeController& screen, ui::Control&) { screen.saveCard(); }));
    }
    // Comes last because its callbacks write to qrCodeView_ and the overlay, which need the views
    // built above.
    sendCodeRequest();
}

void KNMyMetrixCodeController::sendCodeRequest() {
    // Guards saveCard() along with the disabled button, so a card without its code is not saved.
    loading_ = true;
    setOverlayStatus(KNOverlayView::kStatusLoading);
    if (const auto& bar = navBar()) {
        bar->rightButton()->setEnabled(false);
    }
    codeRequest_ = KCBaseRequest::create();
    codeRequest_->setAutoShowError(false);
    // Bound weakly, as are the nested picture callbacks: the screen may be closed while the
    // request or the download is still running.
    codeRequest_->setOnCompletion(base::bindWeak(this, [](KNMyMetrixCodeController& screen, const base::Value& reply) {
        const std::string address = codeAddress(reply);
        if (address.empty()) {
            // Nothing to load: the code drawn here serves rather than a card left loading.
            screen.genLocalMetrixCode();
            return;
        }
        // Success and failure both finish the loading state; the failure path first draws the code
        // locally, so the overlay does not stay up.
        UIImageViewWebCache::setImageWithURL(
            screen.qrCodeView_, address, nullptr,
            base::bindWeak(&screen, [](KNMyMetrixCodeController& shown,
                                       const gfx::ImagePtr&) { shown.setControllerFinishLoadStatus(); }),
            base::bindWeak(&screen, [](KNMyMetrixCodeController& shown, const std::optional<net::Error>&) {
                shown.genLocalMetrixCode();
            }));
    }));
    codeRequest_->setOnError(
        base::bindWeak(this, [](KNMyMetrixCodeController& screen, const KCError&) { screen.genLocalMetrixCode(); }));
    codeRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                             {"uid", base::Value(userId_)}},
                            "user/getTwoDivCodeUrl");
}

// Accepts a text or a list of texts: "a" and ["a", "b"] both give "a". An empty list, a missing
// entry or another kind gives an empty text, which makes the caller draw the code itself.
std::string KNMyMetrixCodeController::codeAddress(const base::Value& reply) {
    const base::Value& code = reply.find("two_div_code_url");
    const base::Value& address = code.isArray() && !code.asArray().empty() ? code.asArray().front() : code;
    return std::string(address.asString().value_or(""));
}

// Needs only the member's id and no reply, so it can stand in for any failed step of the code
// request.
void KNMyMetrixCodeController::genLocalMetrixCode() {
    qrCodeView_->setImage(genMetrixCode(userId_));
    setControllerFinishLoadStatus();
}

// The common end of loading for a downloaded and a locally drawn code; it undoes what
// sendCodeRequest() set.
void KNMyMetrixCodeController::setControllerFinishLoadStatus() {
    loading_ = false;
    setOverlayStatus(KNOverlayView::kStatusNone);
    if (const auto& overlay = overlayView()) {
        // Puts the overlay behind the card so that it does not cover it.
        view()->sendSubviewToBack(overlay);
    }
    // After a save the button stays disabled, even if loading ends again.
    if (const auto& bar = navBar(); bar && !saved_) {
        bar->rightButton()->setEnabled(true);
    }
}

void KNMyMetrixCodeController::saveCard() {
    // Nothing happens while the code loads, after an earlier save, or before loadView() has made
    // the card.
    if (loading_ || saved_ || !card_) {
        return;
    }
    // Set before the outcome is known, so a screen makes one attempt, whether or not storing
    // succeeds.
    saved_ = true;
    if (const auto& bar = navBar()) {
        bar->rightButton()->setEnabled(false);
    }
    // Taken before the message is added to the card, otherwise the message would appear in the
    // saved picture.
    const auto picture = ui::Snapshot::view(*card_);
    // Each step depends on the one before: no snapshot means no PNG, and no PNG means nothing is
    // stored, and either ends in the failure text.
    const auto png = picture ? gfx::ImageEncoder::png(*picture) : std::nullopt;
    const bool stored = png && device::PhotoLibrary::saveToSavedPhotosAlbum(*png);
    auto message = ui::HUD::showHUDAddedTo(card_, false);
    message->setMode(ui::HUD::Mode::Text);
    message->setLabelText(std::string(stored ? kSavedText : kSaveFailedText));
    message->setMargin(10);
    message->setYOffset(0);
    // The message removes itself from the card once hidden, so it leaves no view behind.
    message->setRemoveFromSuperViewOnHide(true);
    message->hide(true, 1.3);
}

// Cancels whatever was started; a screen destroyed before loadView() has no requests, hence the
// tests.
KNMyMetrixCodeController::~KNMyMetrixCodeController() {
    if (infoRequest_) {
        infoRequest_->cancelRequest();
    }
    if (codeRequest_) {
        codeRequest_->cancelRequest();
    }
}

// Picks one line from the reply, trying work place, then university, then high school. With no
// work places and universities A and B it returns "B", the last entry of the first list that
// yields a name.
std::string KNMyMetrixCodeController::schoolDescription(const base::Value& info) {
    for (const auto& [list, key] : {std::pair{"workplace_list", "workplace_name"},
                                    {"university_list", "university_name"},
                                    {"highschool_list", "hight_school_name"}}) {
        const base::Value& entries = info.find(list);
        if (!entries.isArray() || entries.asArray().empty()) {
            continue;
        }
        // If the last entry has no text under the key, the search moves on to the next list and
        // not to an earlier entry.
        if (const auto name = entries.asArray().back().find(key).asString()) {
            return std::string(*name);
        }
    }
    return {};
}
