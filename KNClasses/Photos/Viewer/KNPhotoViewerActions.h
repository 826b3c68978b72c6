#pragma once
// What the photo viewer's more sheet (a long press, the bar's more button) and its people tags do: view the
// album, save the picture, tag people, collect, delete, share.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/PhotosShared/KNPagePhoto.h"
#include "KNClasses/Floors/Shell/KSModalViewStack.h"
#include "KNClasses/Photos/KNTagViewController.h"

#include "platform/base/SequenceChecker.h"
#include "platform/ui/HUD.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class KNPhotoViewerHost;

class KNPhotoViewerActions final : public KNTagViewControllerDelegate,
                                   public std::enable_shared_from_this<KNPhotoViewerActions> {
public:
    static constexpr std::string_view kDeleteMethod = "photos/delete";
    static constexpr std::string_view kGifSaveText = "不支持保存动态图到本地";

    explicit KNPhotoViewerActions(KNPhotoViewerHost& host) : host_(host) {}

    void showMoreActionSheet();
    void lookupAlbum();
    // The shown photo's large picture into the phone's photo library, from the page cache or downloaded.
    void downloadPhoto();
    void imageDidFinishSaving(int error);
    void favPhoto();
    // After "确认删除？": the photo leaves the list at once, and its deletion rides the send queue.
    void deletePhoto();
    void sharePhoto();
    // The publisher over everything, on the information of a share of a photo or an album; the delegate hears
    // when it goes.
    static void presentSharePublisher(base::Dictionary info, std::optional<int64_t> shareId,
                                      const std::shared_ptr<KSModelViewDelegate>& delegate);

    // The tag count of the shown photo; 0 hides the button.
    int64_t tagCount() const;
    void onClickTagButton();
    void tagViewControllerDidFinishTagFriend(const base::Array& tags) override;

    const std::shared_ptr<KVActionSheet>& moreSheet() const { return moreSheet_; }
    const std::shared_ptr<KVAlertView>& deleteAlert() const { return deleteAlert_; }

private:
    KNPhotoViewerHost& host_;
    std::shared_ptr<KVActionSheet> moreSheet_;
    std::shared_ptr<KVAlertView> deleteAlert_;
    std::shared_ptr<KVAlertView> saveAlert_;
    std::shared_ptr<ui::HUD> saveHUD_;
    std::shared_ptr<KNPagePhoto> savePhoto_;
    base::SequenceChecker sequence_;
};

// The share publisher went: the viewer may turn again. The stack of full-screen screens keeps it, so it holds
// the viewer's part weakly.
class KNPhotoViewerPublisherListener final : public KSModelViewDelegate {
public:
    using Dismissed = std::function<void()>;
    explicit KNPhotoViewerPublisherListener(Dismissed dismissed) : dismissed_(std::move(dismissed)) {}
    bool modelViewDidDismiss() override {
        if (dismissed_) {
            dismissed_();
        }
        return true;
    }

private:
    Dismissed dismissed_;
};
