#pragma once
// "编辑照片": one picked photo full screen on black before it is uploaded. The member chooses normal (490
// pixels) or high (1024 pixels) quality with the size of each as JPEG, turns it a quarter to the right, moves
// and zooms it, places the square crop of a head photo, and for an ordinary upload chooses the online album it
// goes to (the bar under the top bar, a list of the member's albums with a first row that creates one; the
// choice is kept per member until the client is updated). Confirming hands the delegate the picture and
// "isHDPhoto" with the album's "id" and "visible"; the delegate closes the editor.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Components/Widgets/KNHorTableView.h"
#include "KNClasses/Floors/Components/Widgets/KNHorTableViewDelegate.h"
#include "KNClasses/Floors/PhotosShared/KNEditPhotoEditing.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Photos/KNEditPhotoAlbumChoice.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNEditPhotoViewController : public KNBaseViewController, public KNEditPhotoEditing {
public:
    static constexpr std::string_view kTitle = "编辑照片";
    static constexpr int kHighQualityLength = 1024;
    static constexpr int kNormalQualityLength = 490;
    static constexpr double kJpegQuality = 0.98;
    // A photo at least this many times longer than wide (or wider than long) keeps its short side at the limit.
    static constexpr double kPanoramaRatio = 2.9;
    static constexpr double kKnobHigh = 289;
    static constexpr double kKnobNormal = 235;
    static constexpr double kKnobMiddle = 262;
    // The stored album choice.
    static constexpr std::string_view kAlbumVersionKey = KNEditPhotoAlbumChoice::kAlbumVersionKey;
    static constexpr std::string_view kAlbumInfoKeyPrefix = KNEditPhotoAlbumChoice::kAlbumInfoKeyPrefix;
    static constexpr std::string_view kDefaultAlbumName = KNEditPhotoAlbumChoice::kDefaultAlbumName;
    static constexpr int64_t kAlbumLoadFailedCode = KNEditPhotoAlbumChoice::kAlbumLoadFailedCode;
    static constexpr std::string_view kAlbumLoadFailedText = KNEditPhotoAlbumChoice::kAlbumLoadFailedText;
    static constexpr int32_t kVisibleUnset = KNEditPhotoAlbumChoice::kVisibleUnset;

    KNEditPhotoViewController();
    ~KNEditPhotoViewController() override;
    static void registerClass();

    // The photo redrawn upright within the limit (long panoramas keep their short side at it).
    static gfx::ImagePtr scaleAndRotateImage(const gfx::ImagePtr& image, int limit);
    // "图片大小：%.2fK", or M above 1024 K.
    static std::string sizeText(int64_t bytes);

    // --- KNEditPhotoEditing
    void setDelegate(std::weak_ptr<KNEditPhotoFinishDelegate> delegate) override { delegate_ = std::move(delegate); }
    void setUploadType(int32_t uploadType) override { uploadType_ = uploadType; }
    void loadImageToEdit(const gfx::ImagePtr& image) override;
    // A preset album of the caller: the kept choice no longer replaces it.
    void setAlbumID(std::string albumId) override { album_->setAlbumID(std::move(albumId)); }
    void setAlbumName(std::string albumName) override { album_->setAlbumName(std::move(albumName)); }
    void setAlbumLabelText(std::string text) override { album_->setLabelText(std::move(text)); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void kelvorViewDidUnload() override;

    // --- The picture
    void displayCurrentView();
    gfx::Point adjustPhotoLocation() const;
    void scaleChange(ui::PinchGestureRecognizer& pinch);
    void doubletapCurrentImage();
    void tapCurrentImage();
    void setScreenMode(int32_t mode);
    int32_t screenMode() const { return screenMode_; }

    // --- The tool bar
    void onClickSwitchButton();
    void onPanSwitchPoint(ui::PanGestureRecognizer& pan);
    void setSlibBarApearance();
    void onClickTurnRightButton();
    void onClickConcelButton();
    void onClickConfirmButton();
    void resetInitialParam();

    // --- The album choice
    KNEditPhotoAlbumChoice& albumChoice() { return *album_; }
    void tapAlbumSelectBar() { album_->tapAlbumSelectBar(); }
    void showAlbumTable() { album_->showAlbumTable(); }
    void hiddenAlbumTable() { album_->hiddenAlbumTable(); }
    void saveAlbumInfo(const base::Dictionary& album) { album_->saveAlbumInfo(album); }
    std::optional<base::Dictionary> getAlbumInfo() const { return album_->getAlbumInfo(); }
    void getOldAlbumInfo() { album_->getOldAlbumInfo(); }
    void finishCreateAlbum(const base::Dictionary& album) { album_->finishCreateAlbum(album); }

    // --- For tests and the helper
    int32_t uploadType() const { return uploadType_; }
    bool isHDPhoto() const { return isHDPhoto_; }
    const gfx::ImagePtr& highQualityImage() const { return highQualityImage_; }
    const gfx::ImagePtr& normalQualityImage() const { return normalQualityImage_; }
    int64_t highQualityLength() const { return highQualityLength_; }
    int64_t normalQualityLength() const { return normalQualityLength_; }
    const std::optional<std::string>& albumID() const { return album_->albumID(); }
    const std::string& albumName() const { return album_->albumName(); }
    int32_t visible() const { return album_->visible(); }
    bool hasPassword() const { return album_->hasPassword(); }
    bool isExpand() const { return album_->isExpand(); }
    bool isRequesting() const { return album_->isRequesting(); }
    const std::vector<base::Value>& albumIDArray() const { return album_->albums(); }
    gfx::Rect lastDisplayFrame() const { return lastDisplayFrame_; }
    const std::shared_ptr<ui::ImageView>& currentImageView() const { return currentImageView_; }
    const std::shared_ptr<ui::ImageView>& cutPhotoBgView() const { return cutPhotoBgView_; }
    const std::array<std::shared_ptr<ui::View>, 4>& outofCutViews() const { return outofCut_; }
    const std::shared_ptr<ui::Label>& albumNameLabel() const { return album_->nameLabel(); }
    const std::shared_ptr<ui::ImageView>& arrowView() const { return album_->arrowView(); }
    const std::shared_ptr<ui::TableView>& albumNameTableView() const { return album_->tableView(); }
    const std::shared_ptr<ui::ImageView>& albumSelectBarView() const { return album_->barView(); }
    const std::shared_ptr<ui::Label>& sizeLabel() const { return sizeLabel_; }
    const std::shared_ptr<ui::ImageView>& knobView() const { return knobView_; }
    const std::shared_ptr<ui::Button>& confirmButton() const { return confirmButton_; }
    const std::shared_ptr<ui::Button>& turnButton() const { return turnButton_; }
    const std::shared_ptr<KVAlertView>& alertView() const { return album_->alertView(); }
    // Set by every turn, cleared when the view is built.
    static bool rotationMark();

private:
    class NoEffects;
    void compressToHighQualityImage(const gfx::ImagePtr& photo);
    void compressToNormalQualityImage();
    void buildTopBar();
    void buildToolBar();
    const gfx::ImagePtr& chosenImage() const { return isHDPhoto_ ? highQualityImage_ : normalQualityImage_; }
    void setNoticeWindowsHidden(bool hidden);
    std::weak_ptr<KNEditPhotoViewController> weakSelf();

    std::weak_ptr<KNEditPhotoFinishDelegate> delegate_;
    int32_t uploadType_ = kUploadNormal;
    gfx::ImagePtr highQualityImage_;
    gfx::ImagePtr normalQualityImage_;
    int64_t highQualityLength_ = 0;
    int64_t normalQualityLength_ = 0;
    bool isHDPhoto_ = false;
    int32_t effectIndex_ = 0;
    gfx::Rect lastDisplayFrame_;
    double lastDisplayScale_ = 1;
    gfx::Point gestureStartPoint_;
    double preLocationX_ = 0;
    int32_t screenMode_ = 2;
    std::optional<int32_t> lastFullScreenMode_;

    std::shared_ptr<ui::ImageView> currentImageView_;
    std::shared_ptr<ui::ImageView> cutPhotoBgView_;
    std::array<std::shared_ptr<ui::View>, 4> outofCut_;
    std::shared_ptr<ui::ImageView> topBar_;
    std::shared_ptr<ui::Button> cancelButton_;
    std::shared_ptr<ui::Button> confirmButton_;
    std::shared_ptr<ui::ImageView> toolBar_;
    std::shared_ptr<ui::Button> turnButton_;
    std::shared_ptr<ui::ImageView> knobView_;
    std::shared_ptr<ui::Label> highLabel_;
    std::shared_ptr<ui::Label> normalLabel_;
    std::shared_ptr<ui::Label> sizeLabel_;
    std::shared_ptr<ui::ImageView> effectBand_;
    std::shared_ptr<KNHorTableView> effectStrip_;
    std::shared_ptr<ui::PinchGestureRecognizer> pinch_;
    std::shared_ptr<ui::TapGestureRecognizer> doubleTap_;
    std::shared_ptr<ui::TapGestureRecognizer> singleTap_;
    std::shared_ptr<ui::PanGestureRecognizer> movePan_;
    base::ObserverToken resignObserver_;

    // The parts.
    std::shared_ptr<KNEditPhotoAlbumChoice> album_;
    std::shared_ptr<NoEffects> noEffects_;
};
