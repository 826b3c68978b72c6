#pragma once
// The nearby web pages: a hybrid page that never loads without a position. It asks the location cache first
// and writes the position into the page address ("%f" degrees, "255" when none could be found), then loads
// the page from the web host. The page may ask for a native bar under the navigation bar (two drop-down lists
// or a row of buttons); a choice writes the entry's parameters into the address and reloads after a fresh fix,
// as a pull-to-refresh does. Every finished load takes the bar away: the page asks again with its selection.
//
// The nearby page of the main menu also clears the menu's nearby badge each time it slides into view.
//
// Main thread only.

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Floors/TesselPage/KNTesPageKinds.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"
#include "KNClasses/Places/KCComboBoxView.h"
#include "KNClasses/Places/KNNNearByToolbars.h"

#include "platform/ui/ImageView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNLBSNearbyBaseViewController : public KNTesViewController,
                                      public KNTesNearbyPage,
                                      public KCComboBoxListDelegate,
                                      public KNNNearBySelectedToolbarDelegate {
public:
    static constexpr std::string_view kPagePath = "/place/nearby-new";
    static constexpr std::string_view kNoPosition = "255";
    static constexpr double kTopTitleBarHeight = 70.012;
    static constexpr int32_t kExtendItemsCode = 60008;
    static constexpr double kDimAlpha = 0.7;

    KNLBSNearbyBaseViewController();
    ~KNLBSNearbyBaseViewController() override;

    // The nearby page classes, under their names for the screen registry and the page URL map.
    static void registerClasses();

    void loadView() override;
    void viewDidLoad() override;
    // A reload: a fresh position first, then the page with the merged address.
    void startLoading() override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    void didFailLoadWithError(web::WebView& webView, const net::Error& error) override;

    // The location cache's answer.
    void preLocateFinished(const KCLocationCache& location);
    void preLocateFailed(const KCError& error);

    // 0 no bar, 1 the filter bar, 2 the button bar, anything else none; the mode shown already changes nothing.
    void showTopTitleBar(int64_t mode, const std::optional<std::string>& title, const base::Value& leftItems,
                         const base::Value& rightItems, int64_t leftSelected, int64_t rightSelected) override;
    void hideAllComboBox();

    void comboBoxList(KCComboBoxView& box, bool isOpend) override;
    void didSelectComboBoxWithItem(const KCComboBoxItemPtr& item) override;
    void toolbarClicked(const base::Value& itemInfo) override;

    const ui::ViewPtr& topTitleBar() const { return topTitleBar_; }
    int64_t topTitleBarShow() const { return topTitleBarShow_; }
    const ui::ImageViewPtr& topTitleBarBackground() const { return topTitleBarBackground_; }

protected:
    bool isPlainPage() const override { return false; }

private:
    double barHeight() const;
    void layoutWebView();
    // Writes the position (nothing: "255") and the member's id into the address and loads it from the server.
    void loadWithPosition(std::optional<std::pair<std::string, std::string>> position);
    void applyParameters(const base::Value& parameters, bool filterBar);
    void becomeLocationDelegate();
    void leaveLocationDelegate();

    ui::ViewPtr topTitleBar_;
    int64_t topTitleBarShow_ = 0;
    ui::ImageViewPtr topTitleBarBackground_;
    base::DelayedCall delayedStop_;
    std::shared_ptr<KCLBSCacheAnswers> locationAnswers_;
};

// The nearby page of the main menu.
class KNUserNearbyPageController final : public KNLBSNearbyBaseViewController {
public:
    static constexpr std::string_view kClassName = "KNUserNearbyPageController";
    static constexpr int64_t kMenuSection = 0;
    static constexpr int64_t kMenuRow = 3;

    void viewDidInside() override;
};

// The page of one place, opened from place links: the cached copy first, then the server's.
class KNPOIBaseViewController final : public KNTesViewController, public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNPOIBaseViewController";
    using KNTesViewController::KNTesViewController;
    // The route's "url".
    void initWithParams(const base::Value& params) override;
    void viewDidLoad() override;

protected:
    bool isPlainPage() const override { return false; }
};
