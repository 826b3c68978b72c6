#pragma once
// The voice status recorder: the member holds the record button to record an MP3 of at most 90 s. Sliding off
// the button shows a lock target (release there: the recording runs on hands-free until the button is tapped)
// and a cancel target (release there: the attempt is dropped). A kept recording plays back, is recorded again,
// gets one photo and @-mentions, and is published as a queued post: "status/createVoice" alone, "photos/uploadbin"
// with a photo. The screen follows the touches itself; the record button takes none.
//
// Screen states: 0 nothing recorded, 1 first recording, 2 recording again, 3 ready, 9 photo attached,
// 10 attempt cancelled. Overlay modes (showImageBy): 0 targets shown, 1 built, 2 ended, 3 recording, 4 locked.
//
// Main thread only.

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Audio/KNNAudioPlayControl.h"
#include "KNClasses/Floors/Audio/KNNRecordVoiceView.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/Floors/Lists/KNPublisherAccessoryBar.h"
#include "KNClasses/Floors/Publisher/KNAtFriendViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "platform/base/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// An image view whose own image is the background, with a front image and a caption.
class KNNImageViewWithBG : public ui::ImageView {
public:
    KNNImageViewWithBG(const gfx::Rect& bgFrame, const gfx::Rect& frontFrame);
    const std::shared_ptr<ui::ImageView>& frontImageView() const { return frontImageView_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }
    void setLabel(std::shared_ptr<ui::Label> label) { label_ = std::move(label); }

private:
    std::shared_ptr<ui::ImageView> frontImageView_;
    std::shared_ptr<ui::Label> label_;
};

class KNNRecordViewController : public KNBaseViewController,
                                public AudioManagerDelegate,
                                public KNPublisherAccessoryBarDelegate,
                                public KNAtFriendDelegate {
public:
    static constexpr double kMaxSeconds = 90;
    static constexpr int kPlaying = 1000;
    static constexpr int kPaused = 1001;
    static constexpr int kStopped = 1002;
    static constexpr std::string_view kTooShort = "时间太短，请重新录音";
    static constexpr std::string_view kRecorderFailed = "无法启动录音，请重试";
    static constexpr std::string_view kTargetTip = "滑动至此可锁定或取消录音";

    KNNRecordViewController();
    ~KNNRecordViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;
    void changeSkinAction(KCResManager& manager) override;

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

    void setState(int state);
    void showImageBy(int mode);
    void startRecordAction();
    void handleRecordTimer();
    void recordEnd();
    void recordFinish();
    void previewButtonAction();
    void addPhotoButtonAction();
    void photoButtonAction();
    // The client's picker for one photo, through the editor, with the photo and edits of the last pick.
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker, const base::Value& info);
    void knImagePickerControllerDidCancel(KNImagePickerController& picker);
    void turnToAtFriendsPage();
    void showAtButton(bool show);
    void showAddPhotoBtnOnly();
    void enableButtons(bool enable);

    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;
    void atFriendFinished(const base::Array* picks) override;
    void atFriendCancel() override;

    void audioStartPlayWithInfo(AudioManager& manager, const base::Value& info) override;
    void replayAudioWithInfo(AudioManager& manager, const base::Value& info) override;
    void playAudioPauseWithInfo(AudioManager& manager, const base::Value& info) override;
    void playAudioFinishedWithInfo(AudioManager& manager, const base::Value& info) override;
    void playAudioFailedWithInfo(AudioManager& manager, const base::Value& info) override;
    void recordAudioFailedWithError(AudioManager& manager, const base::Status& error) override;
    void audioManagerBeginInterruption(AudioManager& manager) override;

    int state() const { return state_; }
    int overlayMode() const { return overlayMode_; }
    double totalTime() const { return totalTime_; }
    const std::optional<std::string>& recordPath() const { return recordPath_; }
    const std::string& atData() const { return atData_; }
    const gfx::ImagePtr& imageValue() const { return imageValue_; }
    const std::shared_ptr<KNPublisherAccessoryBar>& accessoryBar() const { return accessoryBar_; }
    const std::shared_ptr<ui::Button>& recordBtn() const { return recordBtn_; }
    const std::shared_ptr<KNNRecordVoiceView>& voiceView() const { return voiceView_; }
    const std::shared_ptr<ui::Button>& addPhotoBtn() const { return addPhotoBtn_; }
    const std::shared_ptr<ui::ImageView>& edgeImgV() const { return edgeImgV_; }
    const std::shared_ptr<ui::Button>& photoBtn() const { return photoBtn_; }
    const std::shared_ptr<KNNAudioPlayControl>& audioPlayCntl() const { return audioPlayCntl_; }
    const std::shared_ptr<ui::Button>& atButton() const { return atButton_; }
    const std::shared_ptr<KNNImageViewWithBG>& lockAudioImageView() const { return lockAudioImageView_; }
    const std::shared_ptr<KNNImageViewWithBG>& cancelAudioImageView() const { return cancelAudioImageView_; }

private:
    std::shared_ptr<KNNRecordViewController> self();
    std::shared_ptr<KNNImageViewWithBG> makeTarget(double x, double y, std::string_view front, const char* caption);
    static bool isPointInView(gfx::Point point, const std::shared_ptr<ui::View>& view);
    bool isRecordingState() const { return state_ == 1 || state_ == 2; }
    void touchEnded(gfx::Point point);
    void resetTargets();
    void keepRecording(double seconds);
    void previewPlayAction();
    void previewStopAction();
    void handlePreviewTimer();
    // Before the picker, the menu, closing or publishing.
    void stopPlaybackQuietly();
    void showPhotoArea();
    void applyRecordTitle();
    void setPlayTitle(double seconds);
    void openPicker();
    void moveColumn(double span);
    void closeScreen();
    void showMessage(std::string_view text);

    int state_ = 0;
    int lastState_ = 0;
    int overlayMode_ = 1;
    bool recording_ = false;
    bool recorderFailed_ = false;
    int fingerCount_ = 0;
    std::optional<std::string> tmpPath_;
    std::optional<std::string> recordPath_;
    double totalTime_ = 0;
    base::Timer timer_;
    base::Timer endTimer_;
    double previewTime_ = 0;
    double pausedTime_ = 0;
    double previewStart_ = 0;
    gfx::ImagePtr imageValue_;
    // The photo's "{Exif}", "{TIFF}" and "{GPS}" as the file carries them.
    base::Dictionary imageExifInfo_;
    // The last pick, handed back when the picker opens again; its edited files go when the photo does.
    std::vector<device::PhotoAsset> selectedAssets_;
    base::Dictionary filterEffectDictionary_;
    base::Value mediaInfo_;
    bool localImage_ = false;
    base::Array atFriendArray_;
    std::string atData_;

    std::shared_ptr<KNPublisherAccessoryBar> accessoryBar_;
    std::shared_ptr<ui::Button> recordBtn_;
    std::shared_ptr<ui::ImageView> recordBtnImage_;
    std::shared_ptr<KNNRecordVoiceView> voiceView_;
    std::shared_ptr<ui::Label> tipLabel_;
    std::shared_ptr<ui::Button> addPhotoBtn_;
    std::shared_ptr<ui::ImageView> edgeImgV_;
    std::shared_ptr<ui::Button> photoBtn_;
    std::shared_ptr<KNNAudioPlayControl> audioPlayCntl_;
    std::shared_ptr<ui::Button> atButton_;
    std::shared_ptr<KNNImageViewWithBG> lockAudioImageView_;
    std::shared_ptr<KNNImageViewWithBG> cancelAudioImageView_;
    std::shared_ptr<KNImagePickerAnswers> pickerAnswers_;
};
