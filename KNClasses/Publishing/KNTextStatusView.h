#pragma once
// The content of the send-queue strip: one status at a time in a black message area across the strip (a skin
// icon and a grey bold text), the compact upload indicator at the strip's right end holding the number of
// items in flight, and a transparent tap area above them. Status 0 hides the view; every other status shows it
// with its layout (see setSendStatus). Sending flies the paper plane across twice; then the message area folds
// into the indicator, which alone takes taps until the next status.
//
// Main thread only.

#include "KNClasses/Publishing/KNAnimateStatusView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string_view>

class KVGIFImageView;

class KNTextStatusView : public ui::View, public KNAnimateStatusViewDelegate {
public:
    enum Status : int {
        kStatusNone = 0,
        kStatusSending = 1,
        kStatusSent = 2,
        kStatusFailed = 3,
        kStatusNetworkError = 4,
        kStatusAuto = 5,
        kStatusHasMore = 6,
        kStatusFailedWithoutSave = 7,
    };
    static constexpr std::string_view kSendingText = "正在发送，点击可查看进度";
    static constexpr std::string_view kSentText = "发布成功";
    static constexpr std::string_view kFailedText = "有内容发送失败，已存入发送队列";
    static constexpr std::string_view kFailedWithoutSaveText = "有内容发送失败";
    static constexpr gfx::Rect kUploadViewFrame{258, 0, 62, 20};
    static constexpr gfx::Rect kFoldedStatusFrame{300, 0, 20, 20};
    static constexpr double kFoldDuration = 0.3;
    static constexpr std::string_view kUploadingAnimation = "uploading.gif";

    // Hidden, with status 0, at the frame (the strip window's).
    static std::shared_ptr<KNTextStatusView> create(const gfx::Rect& frame);
    explicit KNTextStatusView(const gfx::Rect& frame);

    // Nothing when the status is the current one. Otherwise the message area is restored across the view, the
    // upload indicator hidden and the tap area spread over the whole view, and the status's layout applied:
    // its skin icon and text, or for status 0 the view hidden. Values outside 0-7 are only stored.
    void setSendStatus(int status);
    int sendStatus() const { return sendStatus_; }
    // The text of status 6, which the window sets before the status.
    void setHasMoreText(std::string text) { hasMoreText_ = std::move(text); }

    // The plane's flights ended: the message area folds away, then the upload indicator fades in and takes the
    // taps. A status that arrives meanwhile keeps its full message area.
    void animationDidStop() override;

    // Called when the tap area is tapped.
    void setTapAction(std::function<void()> action) { tapAction_ = std::move(action); }

    const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
    const std::shared_ptr<ui::ImageView>& statusImage() const { return statusImage_; }
    const std::shared_ptr<ui::View>& statusView() const { return statusView_; }
    const std::shared_ptr<ui::View>& uploadView() const { return uploadView_; }
    const std::shared_ptr<ui::TextField>& countText() const { return countText_; }
    const std::shared_ptr<ui::Button>& clickToSetting() const { return clickToSetting_; }
    const std::shared_ptr<KNAnimateStatusView>& animateView() const { return animateView_; }
    // The animated picture inside the indicator; made when the indicator first shows.
    const std::shared_ptr<KVGIFImageView>& uploadingImage() const { return uploadingImage_; }

private:
    void build();
    // The icon of the skin key at x and the text in the label at x with the width.
    void layout(std::string_view iconKey, double iconX, double labelX, double labelWidth, std::string_view text);
    void showUploadView();

    std::shared_ptr<ui::Label> textLabel_;
    std::shared_ptr<ui::ImageView> statusImage_;
    std::shared_ptr<ui::View> statusView_;
    std::shared_ptr<ui::View> uploadView_;
    std::shared_ptr<ui::TextField> countText_;
    std::shared_ptr<ui::Button> clickToSetting_;
    std::shared_ptr<KNAnimateStatusView> animateView_;
    std::shared_ptr<KVGIFImageView> uploadingImage_;
    int sendStatus_ = kStatusNone;
    // Counts status changes, so that a fold begun under an earlier status does not finish under a later one.
    unsigned statusGeneration_ = 0;
    std::string hasMoreText_;
    std::function<void()> tapAction_;
};
