/*
 * Reads two-dimensional codes from camera frames or a chosen album photo and acts on their text.
 * Frames reach FrameReceiver on a serial queue; it passes one at a time to the decoder, whose
 * answer comes back to the controller and goes through route to a screen, a question or plain
 * text. The `coding` flag in the shared state is the gate: taking a frame closes it, and whoever
 * finishes with the result opens it again. The autoScan_ flag separates camera results from album
 * ones. Camera, moving line and foreground observer start and stop with the screen and around the
 * photo picker.
 */
#include "KNClasses/Places/KNMetrixCodeController.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KLBaseLibs/KLAlertPresenter.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/device/UrlOpener.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/CaptureVideoPreviewLayer.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr int32_t kNoSideMenuPan = 1;

// The leading number of a text as a signed 64-bit value, saturating; 0 when it starts with none.
int64_t leadingNumber(std::string_view text) {
    // Leading blanks and one sign are accepted and reading stops at the first other character: "
    // 12ab" gives 12, "-7" gives -7 and "ab" gives 0.
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    uint64_t magnitude = 0;
    // One above the largest int64, which is the magnitude of the smallest one, so both ends of the
    // range can be held unsigned.
    constexpr uint64_t kLimit = uint64_t(std::numeric_limits<int64_t>::max()) + 1;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        // The check before multiplying keeps the product from wrapping: from a tenth of the limit
        // on, one more digit goes straight to the limit.
        magnitude =
            magnitude >= kLimit / 10 ? kLimit : std::min<uint64_t>(magnitude * 10 + uint64_t(text[at] - '0'), kLimit);
    }
    if (negative) {
        // The smallest value is returned directly, because its magnitude does not fit a positive
        // int64 that could be negated.
        return magnitude >= kLimit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    }
    return static_cast<int64_t>(std::min<uint64_t>(magnitude, kLimit - 1));
}

// Empty parts are kept, so "a//b" gives "a", "" and "b", and the host of a link with a scheme is
// part 2. The views point into the text, which must outlive them.
std::vector<std::string_view> splitAtSlashes(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

bool isWebLink(std::string_view text) {
    // Seven characters of scheme and at least one after them; the comparison ignores case.
    if (text.size() < 8) {
        return false;
    }
    std::string scheme(text.substr(0, 7));
    for (char& c : scheme) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme == "http://";
}

} // namespace

// Part 4 is the type, part 5 the id and part 7, if there are eight, the activity; part 6 is
// skipped. Seven parts are refused, so a slash after the id of a six-part link makes the parse
// fail.
base::Result<KNMetrixOwnCode> KNMetrixOwnCode::parse(std::string_view text) {
    const auto parts = splitAtSlashes(text);
    if ((parts.size() != 6 && parts.size() != 8) || parts[2] != KCConfig::host("mobileWeb") || parts[3] != "qr") {
        return base::fail(base::kFormatDomain, 0, "not a link to the network's own code");
    }
    KNMetrixOwnCode code{std::string(parts[4]), leadingNumber(parts[5]), std::nullopt};
    // leadingNumber gives 0 for a part without digits at its start, so 0 stands for no id; "12?x"
    // still yields 12.
    if (code.id == 0) {
        return base::fail(base::kFormatDomain, 0, "own code: no id");
    }
    if (parts.size() == 8) {
        code.activityId = std::string(parts[7]);
    }
    return code;
}

// --- The camera view

std::shared_ptr<KNMetrixCodeView> KNMetrixCodeView::create(const gfx::Rect& frame) {
    auto view = std::shared_ptr<KNMetrixCodeView>(new KNMetrixCodeView(frame));
    // Half the amount by which the preview exceeds the view on each axis; captureImage moves the
    // preview back by it, so the middle of the picture shows.
    view->leftOffset_ = (kPhotoWidth - frame.width()) / 2;
    view->topOffset_ = (kPhotoHeight - frame.height()) / 2;
    // The frames come landscape while the view shows them upright: the offsets change places.
    const double side = gfx::Screen::size().width;
    view->clipRect_ = gfx::Rect(view->topOffset_, view->leftOffset_, side, side);
    view->setBackgroundColor(gfx::Color::blackColor());
    view->setClipsToBounds(true);
    return view;
}

KNMetrixCodeView::~KNMetrixCodeView() {
    stopCapture();
}

void KNMetrixCodeView::captureImage() {
    if (!session_) {
        session_ = device::CaptureSession::create();
        session_->setSessionPreset(device::CaptureSession::kPreset640x480);
    }
    const auto device = device::CaptureDevice::defaultVideoDevice();
    if (!device) {
        return;
    }
    session_->addInput(device);
    auto output = device::VideoDataOutput::create();
    // Frames that arrive while the receiver is busy are dropped rather than queued, so decoding
    // works on a recent picture.
    output->setAlwaysDiscardsLateVideoFrames(true);
    output->setMinFrameDuration(1.0 / 15);
    if (!captureQueue_) {
        captureQueue_ = base::DispatchQueue::createSerial("captureQueue");
    }
    output->setSampleBufferDelegate(captureDelegate_, captureQueue_);
    session_->addOutput(output);
    auto preview = ui::CaptureVideoPreviewLayer::create(session_);
    preview->setFrame(gfx::Rect(-leftOffset_, -topOffset_, kPhotoWidth, kPhotoHeight));
    // stopCapture looks for the preview at the front of the sublayers, so it has to go in at index
    // 0.
    layer()->insertSublayer(preview, 0);
    session_->startRunning();
}

// Takes apart what captureImage built, one input, one output and the preview, and drops the
// session so the next start builds a new one. Without a session it does nothing, so it may be
// called repeatedly.
void KNMetrixCodeView::stopCapture() {
    if (!session_) {
        return;
    }
    session_->stopRunning();
    const auto sublayers = layer()->sublayers();
    // The type is checked because the front sublayer is something else, or absent, when no preview
    // was added.
    if (!sublayers.empty() && std::dynamic_pointer_cast<ui::CaptureVideoPreviewLayer>(sublayers.front())) {
        sublayers.front()->removeFromSuperlayer();
    }
    if (!session_->inputs().empty()) {
        session_->removeInput(session_->inputs().front());
    }
    if (!session_->outputs().empty()) {
        session_->removeOutput(session_->outputs().front());
    }
    session_.reset();
}

// --- The viewfinder and its line

std::shared_ptr<KNMetrixCodeCoverView> KNMetrixCodeCoverView::create(const gfx::Rect& frame) {
    auto cover = std::shared_ptr<KNMetrixCodeCoverView>(new KNMetrixCodeCoverView(frame));
    const bool tall = UIDeviceIdentifierAddition::isRetina4inch();
    const auto skin = KCResManager::sharedInstance();
    cover->setImage(skin->imageForKey(tall ? "qrcodecover5" : "qrcodecover"));
    // The line travels between these two heights: 65 to 315 on a 4-inch screen, 40 to 265
    // otherwise.
    cover->top_ = tall ? 65 : 40;
    cover->bottom_ = tall ? 315 : 265;
    cover->scanView_ = ui::ImageView::create(gfx::Rect(40, cover->top_, 240, 10));
    cover->scanView_->setImage(skin->imageForKey("qracanline"));
    cover->addSubview(cover->scanView_);
    cover->movePlateQueue_ = base::DispatchQueue::createSerial("movePlates");
    return cover;
}

KNMetrixCodeCoverView::~KNMetrixCodeCoverView() {
    *isStopScan_ = true;
}

// Each run has its own flag object, held by its pending step. Lowering one shared flag again could
// revive the old run's step, and two chains would then move the line at twice the speed.
void KNMetrixCodeCoverView::scan() {
    // A new run of the line: the last one's flag stays raised, so its step ends.
    *isStopScan_ = true;
    isStopScan_ = std::make_shared<std::atomic<bool>>(false);
    isScan_ = true;
    step();
}

// The line stays where it stopped, and the next scan goes on from there.
void KNMetrixCodeCoverView::stopScan() {
    *isStopScan_ = true;
    isScan_ = false;
}

// Moves the line half a point and schedules itself again. The wait runs on the serial queue, the
// move on the main queue, where views may be touched. At 10 ms a step at the least, 250 points
// take five seconds or more.
void KNMetrixCodeCoverView::step() {
    movePlateQueue_.after(0.01, [weak = std::weak_ptr<ui::View>(std::static_pointer_cast<ui::View>(shared_from_this())),
                                 stop = isStopScan_] {
        if (*stop) {
            return;
        }
        base::mainQueue().async([weak, stop] {
            const auto view = std::dynamic_pointer_cast<KNMetrixCodeCoverView>(weak.lock());
            // Checked again here because the run may have been stopped, or the view released,
            // while this block waited for the main queue.
            if (!view || *stop || !view->scanView_) {
                return;
            }
            gfx::Rect frame = view->scanView_->frame();
            // On a 4-inch screen a line at 315 moves on to 315.5, and the next step starts over
            // from 65 and sets 65.5.
            double y = frame.y() > view->bottom_ ? view->top_ : frame.y();
            frame.origin.y = y + 0.5;
            view->scanView_->setFrame(frame);
            view->step();
        });
    });
}

// --- The bottom bar

std::shared_ptr<KNMetrixControlView> KNMetrixControlView::create(const gfx::Rect& frame) {
    auto bar = std::shared_ptr<KNMetrixControlView>(new KNMetrixControlView(frame));
    const auto skin = KCResManager::sharedInstance();
    bar->setBackgroundColor(gfx::Color::whiteColor());
    auto background = ui::ImageView::create(gfx::Rect(0, 0, frame.width(), frame.height()));
    background->setImage(skin->imageForKey("bottonbackground"));
    bar->addSubview(background);
    const auto button = [&skin](const gfx::Rect& place, const char* title, const char* normal, const char* pushed) {
        auto made = ui::Button::create(place);
        made->setTitle(std::string(title));
        made->setTitleColor(gfx::Color::whiteColor());
        made->setTitleShadowColor(gfx::Color::blackColor());
        made->titleLabel()->setFont(gfx::Font::fontWithName("STHeitiSC-Light", 13).value_or(gfx::Font::systemFont(13)));
        for (const auto& [key, state] :
             {std::pair{normal, ui::ControlStateNormal}, {pushed, ui::ControlStateHighlighted}}) {
            if (const auto image = skin->imageForKey(key)) {
                // Half the image's size as caps makes its middle stretch while the corners keep
                // their shape: an image 20 wide gets a left cap of 10.
                made->setBackgroundImage(
                    image->stretchable(int(image->size().width / 2), int(image->size().height / 2)), state);
            }
        }
        return made;
    };
    bar->albumButton_ = button(gfx::Rect(14, 11, 89, 33), "相册", "leftbtnbackground", "leftbtnpushbackground");
    // The offset of 103 is the button's width of 89 plus the left button's margin of 14, so both
    // sit equally far from the edges.
    bar->cardButton_ = button(gfx::Rect(frame.width() - 103, 11, 89, 33), "我的二维码", "rightbtnbackground",
                              "rightbtnpushbackground");
    // The handler holds the bar weakly, because the bar owns the button and the button its
    // handler. A delegate that is gone leaves the tap without effect.
    bar->albumButton_->addTarget(bar.get(), ui::ControlEventTouchUpInside,
                                 base::bindWeak(bar.get(), [](KNMetrixControlView& shown, ui::Control&) {
                                     if (const auto delegate = shown.delegate_.lock()) {
                                         delegate->openAlbum();
                                     }
                                 }));
    bar->cardButton_->addTarget(bar.get(), ui::ControlEventTouchUpInside,
                                base::bindWeak(bar.get(), [](KNMetrixControlView& shown, ui::Control&) {
                                    if (const auto delegate = shown.delegate_.lock()) {
                                        delegate->myMetrixCode();
                                    }
                                }));
    bar->addSubview(bar->albumButton_);
    bar->addSubview(bar->cardButton_);
    return bar;
}

// --- The frames' receiver, on "captureQueue"

class KNMetrixCodeController::FrameReceiver final : public device::VideoDataOutputDelegate {
public:
    // The parameter is copied into screen_ and then moved into decoderDelegate_. Members are
    // initialised in declaration order, so screen_ must stay declared first or it would copy an
    // emptied pointer.
    FrameReceiver(std::shared_ptr<FrameState> state, gfx::Rect clip, std::weak_ptr<KNMetrixCodeController> screen)
        : state_(std::move(state)), clip_(clip), screen_(screen), decoderDelegate_(std::move(screen)) {}

    // Runs on the capture queue, so view changes are sent to the main queue. The interval is
    // tested before the gate, so a frame that comes too early leaves `coding` untouched.
    void captureOutputDidOutputSampleBuffer(device::VideoDataOutput&, device::PixelBuffer& buffer) override {
        if (state_->waitingForFirstFrame.exchange(false)) {
            base::mainQueue().async([screen = screen_] {
                if (const auto shown = screen.lock()) {
                    // The first frame ends "准备中...".
                    shown->setOverlayStatus(KNOverlayView::kStatusNone);
                    if (const auto& overlay = shown->overlayView()) {
                        overlay->setAlpha(0);
                    }
                }
            });
        }
        const double now = base::Clock::currentNow();
        if (now - state_->dateRecord < kDecodeInterval) {
            return;
        }
        // Only one frame is ever being decoded: whoever turns `coding` off decodes.
        bool expected = true;
        if (!state_->coding.compare_exchange_strong(expected, false)) {
            return;
        }
        state_->dateRecord = now;
        if (!decodeFrame(buffer, clip_, decoderDelegate_)) {
            // A frame that cannot be read is dropped; the next one may be decoded.
            state_->coding = true;
        }
    }

private:
    std::shared_ptr<FrameState> state_;
    gfx::Rect clip_;
    std::weak_ptr<KNMetrixCodeController> screen_;
    std::weak_ptr<DecoderDelegate> decoderDelegate_;
};

// Success means the frame was handed to the decoder, not that a code was found; only unusable
// pixels give an error, and then no delegate call follows. That is why the caller reopens the gate
// on an error alone.
base::Result<void> KNMetrixCodeController::decodeFrame(device::PixelBuffer& buffer, const gfx::Rect& clip,
                                                       std::weak_ptr<DecoderDelegate> delegate) {
    // The pixel address is valid only while the buffer is locked, so both ways out unlock it, the
    // normal one only after the decoder has returned.
    buffer.lockBaseAddress();
    const gfx::BGRABuffer pixels{buffer.baseAddress(), buffer.width(), buffer.height(), buffer.bytesPerRow()};
    // Four bytes a pixel: a frame 640 wide needs rows of at least 2560 bytes, and longer rows are
    // padding.
    if (!pixels.base || pixels.width <= 0 || pixels.height <= 0 || pixels.bytesPerRow < size_t(pixels.width) * 4) {
        buffer.unlockBaseAddress();
        return base::fail(gfx::QRReadError::NoPixels, "a frame without pixels or too small for its rows");
    }
    auto decoder = Decoder::create();
    decoder->setReaders({std::make_shared<MultiFormatReader>()});
    decoder->setDelegate(std::move(delegate));
    // The delegate hears the text or the failure.
    (void)decoder->decodeBuffer(pixels, clip);
    buffer.unlockBaseAddress();
    return {};
}

// --- The screen

KNMetrixCodeController::KNMetrixCodeController() {
    setTitle("二维码");
}

KNMetrixCodeController::~KNMetrixCodeController() {
    if (metrixView_) {
        metrixView_->stopCapture();
    }
    if (coverView_) {
        coverView_->stopScan();
    }
}

void KNMetrixCodeController::loadView() {
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    // Below the status bar.
    constexpr double kViewTop = 20;
    view()->setFrame({0, 0, screen.width, screen.height - kViewTop});
    view()->setBackgroundColor(gfx::Color::blackColor());
    const double height = view()->frame().height();
    if (const auto& overlay = overlayView()) {
        overlay->setLoadingText("准备中...");
        overlay->setFrame(overlay->frame().offsetBy(0, -20));
        overlay->setAlpha(1);
    }
    setOverlayStatus(KNOverlayView::kStatusLoading);

    // On a screen 568 high the view is 548 high and the camera view 528, starting at y 20. The
    // cover is 479 high and ends at 499, while the button bar takes 498 to 548.
    metrixView_ = KNMetrixCodeView::create({0, 40 - kViewTop, screen.width, height - (40 - kViewTop)});
    view()->addSubview(metrixView_);
    coverView_ = KNMetrixCodeCoverView::create({0, 40 - kViewTop, screen.width, height - (40 - kViewTop) - 49});
    view()->addSubview(coverView_);
    // Needs the camera view's clip rectangle, so it is made after that view, and must be set
    // before viewDidAppear starts the capture, which passes the delegate on.
    receiver_ = std::make_shared<FrameReceiver>(state_, metrixView_->clipRect(),
                                                std::static_pointer_cast<KNMetrixCodeController>(shared_from_this()));
    metrixView_->setCaptureDelegate(receiver_);

    const double labelTop = height - (UIDeviceIdentifierAddition::isRetina4inch() ? 160 : 130);
    instructionLabel_ = ui::Label::create({40, labelTop, screen.width - 80, 35});
    instructionLabel_->layer()->setCornerRadius(3);
    instructionLabel_->setClipsToBounds(true);
    instructionLabel_->setNumberOfLines(2);
    instructionLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    instructionLabel_->setTextAlignment(gfx::TextAlignment::Center);
    instructionLabel_->setBackgroundColor(gfx::Color::white(0.5, 0.5));
    instructionLabel_->setTextColor(gfx::Color::whiteColor());
    instructionLabel_->setFont(gfx::Font::fontWithName("Helvetica-Bold", 12).value_or(gfx::Font::boldSystemFont(12)));
    instructionLabel_->setText(std::string(kInstruction));
    view()->addSubview(instructionLabel_);

    controlView_ = KNMetrixControlView::create({0, screen.height - kViewTop - 50, screen.width, 50});
    controlView_->setDelegate(std::static_pointer_cast<KNMetrixCodeController>(shared_from_this()));
    view()->addSubview(controlView_);
    // The views added above would otherwise cover the loading overlay, which has to show until the
    // first frame.
    if (const auto& overlay = overlayView()) {
        view()->bringSubviewToFront(overlay);
    }
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        navigation->setPanGestureType(kNoSideMenuPan);
    }
}

void KNMetrixCodeController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    if (const auto& overlay = overlayView()) {
        overlay->setAlpha(1);
    }
    // Opens the gate before viewDidAppear starts the camera. It also ends the pause that an own
    // code left behind when it opened another screen.
    state_->coding = true;
    observeForeground();
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        navigation->setPanGestureType(kNoSideMenuPan);
    }
}

void KNMetrixCodeController::viewDidAppear(bool animated) {
    KNNavigationViewController::viewDidAppear(animated);
    startDecode();
}

void KNMetrixCodeController::viewWillDisappear(bool animated) {
    KNNavigationViewController::viewWillDisappear(animated);
    // Closed before the camera stops, so a frame still on its way fails the receiver's exchange.
    state_->coding = false;
    stopDecode();
}

void KNMetrixCodeController::viewDidDisappear(bool animated) {
    KNNavigationViewController::viewDidDisappear(animated);
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        navigation->setPanGestureType(KNNavigationController::kPanGestureWholeView);
    }
    stopObservingForeground();
}

void KNMetrixCodeController::stopDecode() {
    if (metrixView_) {
        metrixView_->stopCapture();
    }
    if (coverView_ && coverView_->isLineScan()) {
        coverView_->stopScan();
    }
}

void KNMetrixCodeController::startDecode() {
    // A session already running is left alone, since captureImage would add a second input, output
    // and preview to it. viewDidAppear and resumeCamera can therefore both call this.
    if (metrixView_ && !metrixView_->isSessionRun()) {
        metrixView_->captureImage();
    }
    if (coverView_ && !coverView_->isLineScan()) {
        coverView_->scan();
    }
}

void KNMetrixCodeController::observeForeground() {
    // Both viewWillAppear and resumeCamera come here; the flag keeps it to one registration.
    if (notifyIsReady_) {
        return;
    }
    notifyIsReady_ = true;
    foregroundObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        base::kApplicationWillEnterForegroundNotification, base::mainQueue(),
        base::bindWeak(this, [](KNMetrixCodeController& screen, const base::Notification&) {
            // Back in the foreground the camera is set up afresh when it stopped meanwhile.
            if (screen.metrixView_ && !screen.metrixView_->isSessionRun()) {
                // Clears the stopped session's input, output and preview first; captureImage would
                // otherwise add to them.
                screen.metrixView_->stopCapture();
                screen.metrixView_->captureImage();
            }
        }));
}

void KNMetrixCodeController::stopObservingForeground() {
    notifyIsReady_ = false;
    foregroundObserver_ = {};
}

// --- What a code says

void KNMetrixCodeController::decoderFailedToDecodeImage(Decoder&, const std::string&) {
    if (instructionLabel_) {
        instructionLabel_->setText(std::string(kInstruction));
    }
    state_->coding = true;
}

void KNMetrixCodeController::decoderDidDecodeImage(Decoder&, const TwoDDecoderResult& result) {
    // Only a plain text is shown under the viewfinder: a link (the network's own or another) is acted on, and
    // its raw address would only flash up in the label's Latin face.
    if (autoScan_ && instructionLabel_ && !KNMetrixOwnCode::parse(result.text) && !isWebLink(result.text)) {
        instructionLabel_->setText(result.text);
    }
    route(result.text);
}

// Decides what becomes of the gate: a link or album text leaves it closed until an alert button is
// pressed, while plain camera text opens it at once.
void KNMetrixCodeController::route(const std::string& text) {
    const auto code = KNMetrixOwnCode::parse(text);
    if (!code) {
        if (isWebLink(text)) {
            askToOpen(text);
        } else if (autoScan_) {
            // Plain text from the camera only shows in the label; scanning goes on.
            state_->coding = true;
        } else {
            showPlainText(text);
        }
        return;
    }
    // After an own code decoding stays off until the screen shows again.
    const auto navigation = navigationController();
    if (code->type == "group") {
        const std::string log = base::Json::write(
            base::Value(base::Dictionary{{"source", base::Value("ggp-binary")}, {"action", base::Value("click")}}));
        GroupsRoutes::kGroupPage.pushOn(navigation, {code->id, log});
    } else if (code->type == "profile") {
        if (KCUser::isPageUser(code->id)) {
            HomeRoutes::kPageHome.pushOn(navigation, {code->id});
        } else {
            HomeRoutes::kUserHome.pushOn(navigation, {code->id, std::nullopt, std::nullopt});
            if (const auto statistician = KNStatistician::sharedStatistican()) {
                statistician->addRecordWithIdentifier("addFriend", base::Array{base::Value("12")},
                                                      std::to_string(code->id), false);
            }
        }
        autoScan_ = true;
    } else if (code->type == "kelvorwall") {
        // Only an account in the stored list opens a dialogue, since its name comes from there; an
        // id not found opens nothing.
        for (const auto& stored : KCDataPersistenceAssistant::getPublicAccount().asArray()) {
            const KNAccountItem account = KNAccountItem::initWithDic(stored);
            if (account.uid != code->id) {
                continue;
            }
            // A shorter code names no activity: the dialogue then opens without one.
            ChatRoutes::kDialogue.pushOn(navigation, {std::to_string(code->id), account.name, std::string("NO"),
                                                      ChatRoutes::Dialogue::talkDomain(), code->activityId});
        }
    }
}

void KNMetrixCodeController::askToOpen(const std::string& link) {
    showResult("是否打开此链接", link, "取消", {"确定"}, [link](int index) {
        // Index 1 is the one button besides cancel. The link is captured by value because the
        // alert is answered after this call has returned.
        if (index == 1) {
            device::UrlOpener::open(link);
        }
    });
}

void KNMetrixCodeController::showPlainText(const std::string& text) {
    showResult("扫描结果", text, "确定", {}, nullptr);
}

void KNMetrixCodeController::showResult(std::string title, std::string text, std::string cancel,
                                        std::vector<std::string> others, std::function<void(int)> onButton) {
    autoScan_ = true;
    KLAlert alert;
    alert.title = std::move(title);
    alert.message = std::move(text);
    alert.cancelButtonTitle = std::move(cancel);
    alert.otherButtonTitles = std::move(others);
    // Any button lets the camera's frames be decoded again.
    alert.onButton = [state = state_, onButton = std::move(onButton)](int index) {
        state->coding = true;
        if (onButton) {
            onButton(index);
        }
    };
    KLAlertPresenter::current()->showAlert(alert);
}

// --- The bottom bar

void KNMetrixCodeController::myMetrixCode() {
    const auto user = KCMainUser::sharedInstance();
    HomeRoutes::kMetrixCard.pushOn(navigationController(), {user->userId().value_or(0), user->userName().value_or("")});
}

void KNMetrixCodeController::openAlbum() {
    const auto app = KSAppDelegate::sharedInstance();
    if (!app) {
        return;
    }
    picker_ = KNImagePickerController::initWithDefaultAsset();
    picker_->setPickerType(KNAssetsController::kPickerTypeOnePhoto);
    const std::weak_ptr<KNMetrixCodeController> weak =
        std::static_pointer_cast<KNMetrixCodeController>(shared_from_this());
    pickerAnswers_ = std::make_shared<KNImagePickerAnswers>(
        base::bindWeak(weak,
                       [](KNMetrixCodeController& scanner, KNImagePickerController& picker, const base::Value& info) {
                           scanner.knImagePickerControllerDidFinishPickingMediaWithInfo(picker, info);
                       }),
        base::bindWeak(weak, [](KNMetrixCodeController& scanner, KNImagePickerController& picker) {
            scanner.knImagePickerControllerDidCancel(picker);
        }));
    picker_->setImagePickerControllerDelegate(pickerAnswers_);
    picker_->assetsController()->setNeedimmediateReturn(true);
    app->presentModelViewController(picker_, 1);
    // From here results are the album's, so route shows plain text in an alert instead of the
    // label.
    autoScan_ = false;
    stopDecode();
    // Without this, coming back to the foreground would restart the camera behind the picker.
    stopObservingForeground();
}

void KNMetrixCodeController::knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                                                  const base::Value& info) {
    gfx::ImagePtr picture;
    const base::Value& assets = info.find("KNImagePickerControllerALAssets");
    if (assets.isArray() && !assets.asArray().empty()) {
        const auto url = assets.asArray().front().find("url").asString();
        const auto asset = url ? device::PhotoLibrary::assetForURL(*url) : std::nullopt;
        const auto bytes =
            asset ? device::PhotoLibrary::data(*asset) : base::fail(base::kFileDomain, ENOENT, "no such photo");
        picture = bytes ? gfx::ImageDecoder::decode(*bytes) : nullptr;
    }
    base::Result<std::string> text = base::fail(gfx::QRReadError::NoPixels, "no picture");
    if (picture) {
        state_->coding = false;
        const MultiFormatReader reader;
        // As it is, then turned a quarter turn back and a half turn, each drawn without smoothing.
        for (const double turn : {0.0, -std::numbers::pi / 2, std::numbers::pi}) {
            const auto tried =
                turn == 0 ? picture : gfx::ImageOps::rotated(picture, turn, gfx::InterpolationQuality::None);
            if (!text && tried) {
                text = reader.decode(*tried);
            }
        }
        // With a code found the gate stays closed and route decides; with none it opens again.
        state_->coding = !text;
    }
    if (text) {
        // Routed once the picker has closed, with autoScan still off.
        base::postWeak(base::mainQueue(), this, [found = *text](KNMetrixCodeController& screen) {
            screen.decoderDidDecodeImage(*Decoder::create(), TwoDDecoderResult{found});
        });
    } else {
        // Keep the picker open on its grid, so another photo can be chosen.
        const auto& grid = picker.assetsController();
        // Without a grid to show the message on, the picker closes as after a success.
        if (grid && grid->view()) {
            auto message = ui::HUD::showHUDAddedTo(grid->view(), false);
            message->setMode(ui::HUD::Mode::Text);
            message->setLabelText(std::string(kInvalidPicture));
            message->setMargin(10);
            message->setYOffset(0);
            message->setRemoveFromSuperViewOnHide(true);
            message->hide(true, 1.3);
            // The picker stays up with the camera stopped and autoScan_ off, ready for another
            // choice or a cancel.
            return;
        }
    }
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(1);
    }
    picker_.reset();
    resumeCamera();
}

void KNMetrixCodeController::knImagePickerControllerDidCancel(KNImagePickerController&) {
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(1);
    }
    picker_.reset();
    // No album result will follow, so results are the camera's again.
    autoScan_ = true;
    resumeCamera();
}

// Undoes the two stops made in openAlbum. Both calls check their own state first, so nothing is
// doubled if the screen's appearance has already run them.
void KNMetrixCodeController::resumeCamera() {
    startDecode();
    observeForeground();
}
