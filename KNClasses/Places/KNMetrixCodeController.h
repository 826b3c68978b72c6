#pragma once
// The QR scanner: the camera's picture behind a viewfinder with a running scan line, decoding at most one frame a
// second (cut to the square under the viewfinder) on the camera's queue, or a picture from the album as it is,
// turned a quarter and a half turn. The network's own codes ("http://<mobile web host>/qr/<type>/<id>", with two
// more parts naming a wall activity) open a member's or a page's home, a group's page or the wall account's
// chat; any other http link is offered to the browser after a question, other text is shown. The bottom bar
// opens the album and the member's own card.
//
// Main thread, but for the frames, which arrive and are decoded on the serial queue "captureQueue".

#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Places/KNMetrixDecoder.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Status.h"
#include "platform/device/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A code of the network itself, read from its link.
struct KNMetrixOwnCode {
    std::string type;
    int64_t id = 0;
    std::optional<std::string> activityId; // the eighth part of a longer link

    // Fails (kFormatDomain) for a text that is no own code or whose id reads as 0.
    static base::Result<KNMetrixOwnCode> parse(std::string_view text);
};

// Owns the camera: its session, the square of each frame that is decoded and the receiver of the frames.
class KNMetrixCodeView : public ui::View {
public:
    static constexpr double kPhotoWidth = 480;
    static constexpr double kPhotoHeight = 640;

    static std::shared_ptr<KNMetrixCodeView> create(const gfx::Rect& frame);
    ~KNMetrixCodeView() override;

    void setCaptureDelegate(std::weak_ptr<device::VideoDataOutputDelegate> delegate) {
        captureDelegate_ = std::move(delegate);
    }
    // In the frame's own (landscape) coordinates: the square one screen width a side under the viewfinder.
    const gfx::Rect& clipRect() const { return clipRect_; }
    void captureImage();
    void stopCapture();
    bool isSessionRun() const { return session_ && session_->isRunning(); }
    const base::DispatchQueue& captureQueue() const { return captureQueue_; }

private:
    using ui::View::View;

    double leftOffset_ = 0;
    double topOffset_ = 0;
    gfx::Rect clipRect_;
    std::weak_ptr<device::VideoDataOutputDelegate> captureDelegate_;
    std::shared_ptr<device::CaptureSession> session_;
    base::DispatchQueue captureQueue_;
};

// The viewfinder picture with the scan line, moved half a point every 10 ms on its own queue.
class KNMetrixCodeCoverView : public ui::ImageView {
public:
    static std::shared_ptr<KNMetrixCodeCoverView> create(const gfx::Rect& frame);
    ~KNMetrixCodeCoverView() override;

    void scan();
    void stopScan();
    bool isLineScan() const { return isScan_; }
    const std::shared_ptr<ui::ImageView>& scanView() const { return scanView_; }

private:
    using ui::ImageView::ImageView;
    void step();

    std::shared_ptr<ui::ImageView> scanView_;
    base::DispatchQueue movePlateQueue_;
    bool isScan_ = false;
    std::shared_ptr<std::atomic<bool>> isStopScan_ = std::make_shared<std::atomic<bool>>(false);
    double top_ = 40;
    double bottom_ = 265;
};

class KNMetrixControlDelegate {
public:
    virtual ~KNMetrixControlDelegate() = default;
    virtual void openAlbum() = 0;
    virtual void myMetrixCode() = 0;
};

// The bottom bar: 相册 and 我的二维码.
class KNMetrixControlView : public ui::View {
public:
    static std::shared_ptr<KNMetrixControlView> create(const gfx::Rect& frame);
    void setDelegate(std::weak_ptr<KNMetrixControlDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::Button>& albumButton() const { return albumButton_; }
    const std::shared_ptr<ui::Button>& cardButton() const { return cardButton_; }

private:
    using ui::View::View;
    std::weak_ptr<KNMetrixControlDelegate> delegate_;
    std::shared_ptr<ui::Button> albumButton_;
    std::shared_ptr<ui::Button> cardButton_;
};

class KNMetrixCodeController : public KNNavigationViewController,
                               public KNNavigationViewControllerDelegate,
                               public DecoderDelegate,
                               public KNMetrixControlDelegate {
public:
    static constexpr std::string_view kClassName = "KNMetrixCodeController";
    static constexpr std::string_view kRouteName = "metrixCode";
    static constexpr std::string_view kInstruction = "将二维码图案放在取景框内，即可自动扫描";
    static constexpr std::string_view kInvalidPicture = "无效图片，请检查！";
    static constexpr double kDecodeInterval = 1.0;

    KNMetrixCodeController();
    ~KNMetrixCodeController() override;

    // Opened by route, which names nothing.
    void initWithParams(const base::Value&) override {}
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The side menu slides over the scanner and back; neither touches `coding`.
    void stopDecode();
    void startDecode();

    // The decoder's answers (main thread).
    void decoderDidDecodeImage(Decoder& decoder, const TwoDDecoderResult& result) override;
    void decoderFailedToDecodeImage(Decoder& decoder, const std::string& reason) override;
    // The bottom bar.
    void openAlbum() override;
    void myMetrixCode() override;
    // The album picker.
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker, const base::Value& info);
    void knImagePickerControllerDidCancel(KNImagePickerController& picker);

    bool coding() const { return state_->coding; }
    bool autoScan() const { return autoScan_; }
    // When the last frame was handed to the decoder.
    double dateRecord() const { return state_->dateRecord; }
    const std::shared_ptr<KNMetrixCodeView>& metrixView() const { return metrixView_; }
    const std::shared_ptr<KNMetrixCodeCoverView>& coverView() const { return coverView_; }
    const std::shared_ptr<ui::Label>& instructionLabel() const { return instructionLabel_; }
    const std::shared_ptr<KNMetrixControlView>& controlView() const { return controlView_; }

    // One camera frame through a decoder within the square, answering the delegate on the main loop; fails
    // (QRReadError::NoPixels) when the frame's pixels cannot be read.
    static base::Result<void> decodeFrame(device::PixelBuffer& buffer, const gfx::Rect& clip,
                                          std::weak_ptr<DecoderDelegate> delegate);

    // What the frames' queue and the main thread share.
    struct FrameState {
        std::atomic<bool> coding{false};
        std::atomic<double> dateRecord{0};
        std::atomic<bool> waitingForFirstFrame{true};
    };

private:
    class FrameReceiver;

    void route(const std::string& text);
    void askToOpen(const std::string& link);
    void showPlainText(const std::string& text);
    // An alert whose every button turns decoding on again.
    void showResult(std::string title, std::string text, std::string cancel, std::vector<std::string> others,
                    std::function<void(int)> onButton);
    // Back from the album: camera, line and the foreground observer again.
    void resumeCamera();
    void observeForeground();
    void stopObservingForeground();

    std::shared_ptr<FrameState> state_ = std::make_shared<FrameState>();
    std::shared_ptr<FrameReceiver> receiver_;
    std::shared_ptr<KNMetrixCodeView> metrixView_;
    std::shared_ptr<KNMetrixCodeCoverView> coverView_;
    std::shared_ptr<ui::Label> instructionLabel_;
    std::shared_ptr<KNMetrixControlView> controlView_;
    std::shared_ptr<KNImagePickerController> picker_;
    bool autoScan_ = true;
    bool notifyIsReady_ = false;
    base::ObserverToken foregroundObserver_;
    std::shared_ptr<KNImagePickerAnswers> pickerAnswers_;
};
