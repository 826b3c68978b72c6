#pragma once
// One head picture full screen in a zoomable page under a thin bar with back and "头像": a member's or page's
// large head ("user/getInfo" type 8192: "large_url", else "head_url"), or a picture by its address, the caller's
// picture shown until it has come. A single tap shows or hides the bar; back fades the screen away. Portrait
// only.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/PhotosShared/KNHeadPhotoViewing.h"
#include "KNClasses/Floors/PhotosShared/KNScrollImageView.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "KCCommon/KCBaseRequest.h"
#include "core/Picwell/PicwellManager.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNUserHomeHeadViewController : public KNBaseViewController,
                                     public KNScrollImageViewDelegate,
                                     public PicwellManagerDelegate {
public:
    static constexpr std::string_view kClassName = "KNUserHomeHeadViewController";
    static constexpr std::string_view kTitle = "头像";

    // Known by its class name to the screen table, so that a screen shown can be told as this one.
    static void registerClass();
    static constexpr double kBarHeight = 44;
    static constexpr double kBarDuration = 0.3;

    ~KNUserHomeHeadViewController() override;

    // Asks the server for the large head picture of the member or page.
    void initWithUserId(int64_t userId, gfx::ImagePtr defaultImage);
    // Downloads the picture when there is an address; without one the default picture stays alone.
    void initWithURL(const std::optional<std::string>& url, gfx::ImagePtr defaultImage);

    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation == ui::InterfaceOrientation::Portrait;
    }

    void getHeadLargeUrl(int64_t userId);
    // The picture arrived: it replaces the one shown.
    void webImageManagerDidFinishWithImage(PicwellManager& manager, const gfx::ImagePtr& image) override;
    void backAction();
    void touchOneCountBegin(KNScrollImageView& page) override;

    const std::shared_ptr<KNScrollImageView>& imageview() const { return imageview_; }
    const std::shared_ptr<ui::View>& narBarView() const { return narBarView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<KVAlertView>& errorAlert() const { return errorAlert_; }
    // The address being downloaded, the last one asked for.
    const std::optional<std::string>& loadingURL() const { return loadingURL_; }

private:
    void buildViews();
    void download(const std::string& url);
    void cancelDownload();
    std::shared_ptr<PicwellManagerDelegate> asDelegate();

    std::shared_ptr<KNScrollImageView> imageview_;
    std::shared_ptr<ui::View> narBarView_;
    std::shared_ptr<ui::Label> titleLabel_;
    gfx::ImagePtr defaultImage_;
    gfx::ImagePtr shownImage_;
    std::optional<std::string> loadingURL_;
    std::shared_ptr<KCBaseRequest> headRequest_;
    std::shared_ptr<KVAlertView> errorAlert_;
};

// The photos feature's head viewer for the homes.
class KNUserHomeHeadViewing final : public KNHeadPhotoViewing {
public:
    std::shared_ptr<ui::ViewController> headViewerForUser(int64_t userId, gfx::ImagePtr defaultImage) override;
    std::shared_ptr<ui::ViewController> headViewerForURL(const std::optional<std::string>& url,
                                                         gfx::ImagePtr defaultImage) override;
};
