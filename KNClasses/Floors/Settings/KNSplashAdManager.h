#pragma once
// The day's advert at launch: when the stored advert strategy ("advertisementstrategyinfo.dat") names today
// and today's picture lies in "advertisementImgs", the picture fills a window above the status bar, centre-
// cropped to the screen, with a close button, for the entry's show time (at most 15 s). Five seconds after the
// launch check the strategy is fetched again ("ads/getStrategies"), stored, and the pictures of the listed
// days are downloaded; pictures no longer listed are deleted. Nothing here is per member.
//
// Main thread, but the strategy replies, which are filed on the serial queue "movePlates".

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One day of the advert strategy.
struct NSSplashItem {
    static constexpr std::string_view kClearAllPictures = "clearallhistorypicture";

    std::string dateTime; // "yyyyMMdd"
    int64_t groupId = 0;
    int64_t creativeId = 0;
    int64_t disTime = 0;
    std::string picUrl;
    double showTime = 0; // seconds
    std::string picName;
    int32_t isPicExsit = 0;
    std::string ext1;
    std::string ext2;

    // Values of another kind than expected are left out.
    static NSSplashItem initItem(const base::Value& entry);
};

class KNSplashAdViewDelegate {
public:
    virtual ~KNSplashAdViewDelegate() = default;
    virtual void closeSplashAd() {}
};

// The advert picture with its close button.
class KNSplashAdView : public ui::ImageView {
public:
    static constexpr gfx::Rect kCloseFrame{284, 10, 26, 26};

    static std::shared_ptr<KNSplashAdView> create(const gfx::Rect& frame);
    explicit KNSplashAdView(const gfx::Rect& frame);

    // Shows the named picture of the advert folder cut to the view's shape; false when it is missing or unreadable.
    bool setAdPicture(const std::string& name);
    void closeBtnClick();
    // The part of a picture of that size that a frame of the other shape shows: the middle.
    static gfx::Rect centreCrop(gfx::Size picture, gfx::Size frame);

    void setDelegate(std::weak_ptr<KNSplashAdViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::Button>& closeButton() const { return closeBth_; }
    const std::string& adPicturePath() const { return adPicturePath_; }

private:
    std::weak_ptr<KNSplashAdViewDelegate> delegate_;
    std::shared_ptr<ui::Button> closeBth_;
    std::string adPicturePath_;
    gfx::Rect showRect_;
};

class KNSplashAdViewController : public ui::ViewController, public KNSplashAdViewDelegate {
public:
    static constexpr double kDefaultTimeout = 3.0;
    static constexpr double kLongestShow = 15.0;
    static constexpr double kRefreshDelay = 5.0;
    static constexpr double kFadeDuration = 0.5;
    static constexpr std::string_view kFolderName = "advertisementImgs";
    static constexpr std::string_view kAdZoneId = "100000000110";
    using Completion = std::function<void(bool)>;

    static std::shared_ptr<KNSplashAdViewController> create();
    KNSplashAdViewController();

    void loadView() override;
    void viewDidAppear(bool animated) override;

    void setOnCompletion(Completion completion) { onCompletion_ = std::move(completion); }
    // The launch check: shows today's advert, or tells the completion false at once; the refresh follows.
    void loadSplashAdView();
    bool isTodayShowAdvertisement();
    void unLoadSplashAdView();
    void closeSplash();
    void closeSplashAd() override { closeSplash(); }
    void updateAdPictures();
    // Files a strategy reply (on the "movePlates" queue).
    void fileStrategies(const base::Value& reply);

    // The parameters of "ads/getStrategies".
    static base::Dictionary strategyParameters();
    // The mobile operator code of a carrier's network code and name.
    static int mobileOperator(std::optional<std::string_view> networkCode, std::string_view carrierName);
    // "en0"'s hardware address as "AA:BB:...", "-1" when it cannot be read.
    static std::string macaddress();
    static std::filesystem::path pictureFolder();

    double timeout() const { return timeout_.load(); }
    bool isTodayShow() const { return isTodayShow_.load(); }
    const std::shared_ptr<ui::Window>& splashWindow() const { return splashWindow_; }
    std::shared_ptr<KNSplashAdView> adView();
    bool isShowing() const { return closeTimer_.isValid(); }
    const base::DispatchQueue& movePlateQueue() const { return movePlateQueue_; }

private:
    void checkUrl(const std::vector<NSSplashItem>& items, bool clearAll);
    void downloadPicture(const NSSplashItem& item);

    Completion onCompletion_;
    base::DispatchQueue movePlateQueue_;
    std::shared_ptr<ui::Window> splashWindow_;
    base::Timer closeTimer_;
    base::Timer updateTimer_;
    std::atomic<double> timeout_{kDefaultTimeout};
    gfx::Rect showRect_;
    std::atomic<bool> isTodayShow_{true};
    bool refreshScheduled_ = false;
};

class KNSplashAdManager {
public:
    static KNSplashAdManager& sharedInstance();

    void loadSplashAdView(KNSplashAdViewController::Completion completion = nullptr);
    void unloadSplashAdView();
    const std::shared_ptr<KNSplashAdViewController>& splashAdViewController() const { return controller_; }
    bool isLoadAdvertisement() const { return isLoadAdvertisement_; }
    KNSplashAdManager();
    // A new controller, as at launch.
    void resetForTesting();

private:
    std::shared_ptr<KNSplashAdViewController> controller_;
    bool isLoadAdvertisement_ = false;
    base::SequenceChecker sequence_;
};
