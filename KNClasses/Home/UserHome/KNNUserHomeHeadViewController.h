#pragma once
// The full-screen page of a member's head photo: the picture the home already shows at once, then the large
// head image the server names for the member. A tap anywhere, or the back button, closes it.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KNNUserHomeHeadViewController : public KNBaseViewController, public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNNUserHomeHeadViewController";
    static void registerClass();
    KNNUserHomeHeadViewController() = default;
    ~KNNUserHomeHeadViewController() override;

    // Asks "user/getInfo" for the member's large head image.
    void initWithUserId(int64_t userId, gfx::ImagePtr defaultImage);
    void initWithURL(const std::optional<std::string>& url, gfx::ImagePtr defaultImage);
    // By name: "url" and the skin key of the picture shown until it loads ("defaultImage").
    void initWithParams(const base::Value& params) override;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation == ui::InterfaceOrientation::Portrait;
    }

    // The large head image's address, once known.
    const std::optional<std::string>& largeURL() const { return largeURL_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageview_; }
    void backAction();

private:
    void getHeadLargeUrl(int64_t userId);
    void showURL();

    std::shared_ptr<ui::ImageView> imageview_;
    std::shared_ptr<ui::View> narBarView_;
    std::shared_ptr<KCBaseRequest> headRequest_;
    gfx::ImagePtr defaultImage_;
    std::optional<std::string> largeURL_;
};
