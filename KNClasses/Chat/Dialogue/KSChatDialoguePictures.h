#pragma once
// The conversation's pictures: each listed photo's picture found at hand or downloaded, the photos full screen
// and forwarded from there, a picked picture sent; and private pictures, held open in the viewer while a finger
// stays, counted down, destroyed when their seconds run out and reported to the sender (viewed, captured).
//
// Main thread only.

#include "KNClasses/Chat/Dialogue/KSChatDialogueHost.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KSBaseCell;
class KSPhotoElement;
class KSPrivatePhotoElement;
class KSPrivatePictureView;
class KSPrivatePictureEditViewController;
class KSChatMucPhotoViewController;
class KSChatMucPhotoViewControllerDelegate;
class KSPrivatePictureViewDelegate;
class KSPrivatePictureEditDelegate;
class KCPrivateMsgRequest;
class PicwellManagerDelegate;

namespace ui {
class GestureRecognizer;
} // namespace ui

class KSChatDialoguePictures final : public std::enable_shared_from_this<KSChatDialoguePictures>,
                                     public KNImagePickerControllerDelegate {
public:
    static constexpr double kPhotoJpegQuality = 0.2;
    static constexpr int kPhotoMaxLength = 1024;
    static constexpr std::string_view kPrivatePictureTooLarge = "图片大小超出限制";
    static constexpr int kPrivatePictureMinSide = 240;

    explicit KSChatDialoguePictures(KSChatDialogueHost& host) : host_(host) {}
    // Pictures still counting down are destroyed; their senders hear of it as of finished ones.
    void screenLeaving();
    ~KSChatDialoguePictures();

    // Who hears the viewers and the editor (the screen's adapters).
    void setListeners(std::weak_ptr<KSChatMucPhotoViewControllerDelegate> photos,
                      std::weak_ptr<KSPrivatePictureViewDelegate> viewer,
                      std::weak_ptr<KSPrivatePictureEditDelegate> editor);

    // What each photo of the message shows: a picture already at hand (file, or the image cache), else the
    // thumbnail downloaded (and the large one on Wi-Fi), the row reloaded when it comes.
    void cacheImagesInMessage(const KSChatMessagePtr& message);
    // The list's photos full screen, opened at the tapped one; other elements are ignored.
    void showLargePhoto(const std::shared_ptr<KSPhotoElement>& element);
    // The shown photo, as a new message of the member's, to the forward picker.
    void forwardFromViewer(KSChatMucPhotoViewController& viewer, const std::shared_ptr<KSPhotoElement>& element);
    // The client's picker for one photo, through the editor; sourceType 1 opens the camera at once.
    void pickAndSendPhoto(int sourceType);
    // The picked picture, upright within 1024 pixels, as JPEG of quality 0.2 for both photo and thumbnail.
    void sendPhoto(const gfx::ImagePtr& picked, const std::optional<std::string>& watermarkText);
    // The picker's answers: a photo is sent, a private picture goes to its editor when its size suits.
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                              const base::Value& info) override;
    void knImagePickerControllerDidCancel(KNImagePickerController& picker) override;

    // --- Private pictures
    // The receiver's report on one of the member's private pictures: viewed (2) or captured (3).
    void applyPrivatePhotoReport(const KSChatMessage& report);
    void viewPrivatePhoto(KSBaseCell& cell);
    void hidePrivatePhoto();
    void privatePictureShown(const KSChatMessagePtr& message);
    // The picture's server information when missing, else the picture itself.
    void getPrivateMessageFullInfo(const std::shared_ptr<KSPrivatePhotoElement>& element);
    // The list's long press: a row's menu or picture on begin; the picture closes when it ends.
    void longPressAction(ui::GestureRecognizer& recognizer);
    // The member captured the screen while a picture was open.
    void screenCaptured();
    // The client's picker for a private picture, which returns the tapped photo at once: checked for size,
    // then into the private picture editor.
    void pickPrivatePicture();
    // The editor's picture, within 1024 pixels, as JPEG of quality 0.2, with its seconds.
    void sendPrivatePicture(KSPrivatePictureEditViewController& editor, const gfx::ImagePtr& image,
                            const std::string& watermarkText);

    const std::shared_ptr<KSPrivatePictureView>& privatePictureView() const { return privatePictureView_; }
    bool shouldForbidShowUserHome() const { return shouldForbidShowUserHome_; }

private:
    const std::shared_ptr<PicwellManagerDelegate>& asker();
    void getPrivateMessageResourceInfo(const std::shared_ptr<KSPrivatePhotoElement>& element);
    void downloadPrivateMessageImage(const std::shared_ptr<KSPrivatePhotoElement>& element);
    void startPrivatePhotoTimerForElement(const std::shared_ptr<KSPrivatePhotoElement>& element);
    void stopPrivatePhotoTimerForElement(const std::shared_ptr<KSPrivatePhotoElement>& element);
    void onPrivatePhotoTimer(const std::shared_ptr<KSPrivatePhotoElement>& element);
    void updatePrivatePictureLocks();
    void closePrivatePictureView();
    void sendPrivatePhotoReport(uint32_t state, const KSChatMessage& message, const KSPrivatePhotoElement& element);
    // The list's message whose element failed: its row shows the failure.
    void markFailed(const KSPrivatePhotoElement& element);

    KSChatDialogueHost& host_;
    std::weak_ptr<KSChatMucPhotoViewControllerDelegate> photosListener_;
    std::weak_ptr<KSPrivatePictureViewDelegate> viewerListener_;
    std::weak_ptr<KSPrivatePictureEditDelegate> editorListener_;
    std::shared_ptr<PicwellManagerDelegate> pictureAsker_;
    std::shared_ptr<KSPrivatePictureView> privatePictureView_;
    std::vector<std::shared_ptr<KCPrivateMsgRequest>> privateRequests_;
    bool shouldForbidShowUserHome_ = false;
    bool isPickingPrivateImage_ = false;
    base::SequenceChecker sequence_;
};
