#pragma once
// The conversation's map screen, in one of two modes fixed before it shows. Picking: the map follows the
// member's position for four seconds, the member drags it under a fixed position icon, and "发送" asks the
// server for the static picture of the map's centre; with its address the screen closes and hands the place
// to its delegate. Viewing: a pin on a received or sent place, and "导航" for directions there.
//
// Main thread.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "platform/base/Timer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MapView.h"

#include <memory>
#include <optional>
#include <string>

class KCPreLocate;

struct MapItem {
    std::string mapUrl;
    ui::MapCoordinate coordinate;
};

class KSMapPositionViewControllerDelegate {
public:
    virtual ~KSMapPositionViewControllerDelegate() = default;
    virtual void sendPosition(const MapItem& item) = 0;
};

class KSMapPositionViewController : public KNNavigationViewController, public ui::MapViewDelegate {
public:
    enum class Mode { Pick, View };
    static constexpr std::string_view kTitle = "选择位置";
    static constexpr std::string_view kLocating = "正在定位,请稍候";
    static constexpr std::string_view kNetworkFailure = "网络不给力,请稍候再试";
    static constexpr std::string_view kSendHere = "发送此位置";
    static constexpr int kFollowTicks = 4;
    static constexpr double kSpanMetres = 550;
    static constexpr ui::MapCoordinate kStartCenter{39.960068, 116.440247};

    // The place to show; without one the member picks a place to send.
    void setCurLocation(std::optional<ui::MapCoordinate> place);
    Mode mode() const { return mode_; }
    void setDelegate(std::weak_ptr<KSMapPositionViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    ~KSMapPositionViewController() override;

    // "发送": the static picture of the centre, then close with it.
    void sendPosition();
    // "导航": directions from the member's position to the place.
    void navito();
    void tick();

    std::optional<ui::MapPinStyle> viewForAnnotation(ui::MapView& mapView,
                                                     const ui::MapAnnotationPtr& annotation) override;
    void didAddAnnotationViews(ui::MapView& mapView, const std::vector<ui::MapAnnotationPtr>& added) override;
    void regionDidChangeAnimated(ui::MapView& mapView, bool animated) override;
    void didUpdateUserLocation(ui::MapView& mapView, const ui::MapCoordinate& location) override;

    const std::shared_ptr<ui::MapView>& mapView() const { return mapView_; }
    const ui::ImageViewPtr& positionView() const { return positionView_; }
    const ui::ButtonPtr& actionButton() const;
    const ui::MapAnnotationPtr& moveAnnotation() const { return moveAnnotation_; }
    const ui::MapCoordinate& curlocation() const { return curlocation_; }
    int tickCount() const { return tickCount_; }

private:
    void setCoordinateSpan(const ui::MapCoordinate& coordinate);
    void addAnnotationWithTitle(const std::string& title);
    void showHud(std::string_view text, double seconds);
    // The map under the member's finger: a pan began or ended.
    void panBegan();

    Mode mode_ = Mode::Pick;
    std::shared_ptr<ui::MapView> mapView_;
    ui::MapCoordinate curlocation_;
    ui::MapCoordinate deslocation_;
    std::weak_ptr<KSMapPositionViewControllerDelegate> delegate_;
    std::shared_ptr<KCPreLocate> request_;
    ui::ImageViewPtr positionView_;
    std::unique_ptr<base::Timer> timer_;
    int tickCount_ = 0;
    bool bMove_ = false;
    ui::MapAnnotationPtr moveAnnotation_;
    std::shared_ptr<ui::GestureRecognizerDelegate> panListener_;
};
