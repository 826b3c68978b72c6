#pragma once
// A home's cover: read with its crop and effect from "photos/getCover", and on the member's own home changed
// from the cover sheet: the current cover is moved inside its window and given one of the effects of the
// strip under it, then "使用" sends the new crop and effect with "photos/editCover". Both homes use it; they
// differ only in the wire values given at creation (the key the own cover is kept under, the sheet's wording).
//
// Main thread only.

#include "KNClasses/Components/Alert/KVActionSheet.h"
#include "KNClasses/Components/Heads/KVUICover.h"
#include "KNClasses/Photos/Shared/KNPickPhotoHelper.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

inline constexpr std::string_view kNotificationCoverChangeSuccess = "notificationCoverChangeSuccess";

// What the two homes' cover changes differ in.
struct KNCoverWire {
    std::string defaultsKey = "MainuserCoverInfo";
    std::string moveTitle = "调整位置/特效";
    // The cover's request and the key it names the owner by (a mini-site's is its own).
    std::string coverMethod = "photos/getCover";
    std::string coverIdKey = "uid";
    // A member's cover is shown at its stored crop; a page's is the uploaded cut itself, shown full size.
    bool keepsCrop = true;
};

class KNUserHomeCoverEditor : public KNPickPhotoHelperDelegate,
                              public std::enable_shared_from_this<KNUserHomeCoverEditor> {
public:
    using Wire = KNCoverWire;
    static constexpr double kBarHeight = 53;
    static constexpr int kBottomBarTag = 10005;
    static constexpr int kRetakeTag = 10006;
    static constexpr int kHintTag = 10017;
    static constexpr int kUseTag = 10019;
    static constexpr int kEffectPanelTag = 10120;
    static constexpr float kHeadWidth = 70;

    // The shown cover; the panel goes into host under it.
    static std::shared_ptr<KNUserHomeCoverEditor> create(std::shared_ptr<KVUICover> shown, std::weak_ptr<ui::View> host,
                                                         Wire wire = KNCoverWire());
    KNUserHomeCoverEditor(std::shared_ptr<KVUICover> shown, std::weak_ptr<ui::View> host, Wire wire);
    virtual ~KNUserHomeCoverEditor();

    void getCoverURL(int64_t uid, bool ownHome);
    // The own cover kept from the last fetch, shown before the next arrives; nothing without one.
    void showStoredCover();
    void updataCoverInfo(const base::Value& info);
    int64_t coverPhotoId() const { return coverPhotoId_; }

    // The cover sheet; nothing while a change runs.
    virtual void editCover();
    const std::shared_ptr<KVActionSheet>& sheet() const { return sheet_; }
    // The current cover in the panel, starting from its own effect.
    void beginMove();
    // A new picture from the camera or the library, refused below 400 x 321 points; placed to be moved.
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) override;
    void pickPhotoCanceled() override { photoHelper_.reset(); }
    void changeEmitter(int position);
    virtual void usePhotoAsCover();
    virtual void cancelCoverPhoto(bool used);

    bool isCoverChange() const { return isCoverChange_; }
    int32_t emitterType() const { return emitterType_; }
    const std::shared_ptr<KVUICover>& changeCoverPosition() const { return changeCoverPosition_; }
    const std::shared_ptr<ui::View>& coverHideView() const { return coverHideView_; }
    const std::shared_ptr<ui::ScrollView>& effectStrip() const { return effectStrip_; }
    const std::shared_ptr<ui::Button>& useButton() const { return useButton_; }
    const std::shared_ptr<ui::Button>& retakeButton() const { return retakeButton_; }

protected:
    // The editing panel: the moving copy of the cover and its bar.
    virtual void creatCoverChangeView();
    static std::shared_ptr<ui::Button> barButton(const gfx::Rect& frame, const std::string& title);
    void pickWithSource(int32_t source, std::string_view actionCode);
    // The picture moving in the panel; from the cover in state 2, with the screen as its delegate.
    void makeMovingCover(const gfx::Rect& frame);

private:
    void editCoverRequest(const CGCoverScale& scale);
    void upLoadCover(const CGCoverScale& scale);

protected:
    std::shared_ptr<KVUICover> shown_;
    std::weak_ptr<ui::View> host_;
    Wire wire_;
    std::shared_ptr<KVUICover> changeCoverPosition_;
    std::shared_ptr<ui::View> coverHideView_;
    std::shared_ptr<ui::ScrollView> effectStrip_;
    std::shared_ptr<ui::Button> useButton_;
    std::shared_ptr<ui::Button> retakeButton_;
    std::shared_ptr<KVActionSheet> sheet_;
    std::shared_ptr<KCBaseRequest> coverInfoRequest_;
    std::shared_ptr<KNPickPhotoHelper> photoHelper_;
    int64_t coverPhotoId_ = 0;
    int32_t emitterType_ = 0;
    int32_t lastSelectedIdx_ = 0;
    int photoStation_ = 0;
    bool isCoverChange_ = false;

private:
    base::SequenceChecker sequence_;
};
