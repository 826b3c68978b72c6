#pragma once
// A received private picture full screen, over everything on the application's window, while the member
// holds its bubble, with the seconds left in the top right corner. It loads the picture (or takes the one the
// conversation fetched), tells its delegate the moment the picture shows (the countdown starts then), and
// closes on a tap anywhere.
//
// Main thread.

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <memory>
#include <string>
#include <vector>

class KSPrivatePictureView;
class PicwellManagerDelegate;

class KSPrivatePictureViewDelegate {
public:
    virtual ~KSPrivatePictureViewDelegate() = default;
    virtual void privatePictureViewDidStartToShowPicture(KSPrivatePictureView& view,
                                                         const KSChatMessagePtr& message) = 0;
};

// The object of the downloaded notice: the picture and the message it belongs to.
struct KSPrivatePictureDownload {
    gfx::ImagePtr image;
    KSChatMessagePtr item;
};

class KSPrivatePictureView : public ui::ImageView {
public:
    static constexpr std::string_view kDownloadedFinish = "KSChatPrivatePictureDownloadedFinish";
    static constexpr std::string_view kDownloadedInfoFailed = "KSChatPrivatePictureDownloadedInfoFailed";
    static constexpr std::string_view kLoading = "图片加载中";
    static constexpr std::string_view kLoadFailed = "图片加载失败";

    static std::shared_ptr<KSPrivatePictureView> create(KSChatMessagePtr chatItem);
    explicit KSPrivatePictureView(KSChatMessagePtr chatItem);
    ~KSPrivatePictureView() override;

    const KSChatMessagePtr& chatItem() const { return chatItem_; }
    void setDelegate(std::weak_ptr<KSPrivatePictureViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Below 0 hides the count.
    void setSeconds(int seconds);
    void downloadImage(const std::string& url, const KSChatMessagePtr& item);
    void showFullScreen();
    void deleteFromScreen();

    void layoutSubviews() override;
    const ui::LabelPtr& secondsLabel() const { return secondsLabel_; }
    // The first viewer on the window, or nothing.
    static std::shared_ptr<KSPrivatePictureView> findOnWindow(const std::shared_ptr<ui::Window>& window);
    // Where viewers go: the application's window.
    static std::shared_ptr<ui::Window> applicationWindow();

private:
    std::shared_ptr<KSPrivatePictureView> self();
    void build();
    void downloaded(const KSPrivatePictureDownload& download);
    void failed(const std::string& message);
    void hideProgress();

    KSChatMessagePtr chatItem_;
    std::weak_ptr<KSPrivatePictureViewDelegate> delegate_;
    ui::LabelPtr secondsLabel_;
    ui::ImageViewPtr labelBg_;
    gfx::Size labelSize_;
    std::shared_ptr<ui::TapGestureRecognizer> tap_;
    std::weak_ptr<ui::Window> tapWindow_;
    std::shared_ptr<ui::HUD> progress_;
    std::shared_ptr<PicwellManagerDelegate> loader_;
    std::vector<base::ObserverToken> tokens_;
};
