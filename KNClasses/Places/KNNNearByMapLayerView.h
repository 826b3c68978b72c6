#pragma once
// The panel across the top of the nearby map with the selected place: its picture, name and two detail
// lines, a badge per category bit from the right edge leftwards (the name shortened for them), the "real" badge
// in the top left corner and an arrow. Its layout is chosen once by the kind of place it is made for: a wide
// picture (kinds 1 and 2), a nearly square one with rounded corners (3), or nothing visible (any other). A tap
// anywhere tells the delegate.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One place a nearby page hands to the map.
struct KNNNearByMapItem {
    double latitude = 0;
    double longitude = 0;
    std::string name;
    std::string icon;
    std::string bigIconUrl;
    std::string detail1;
    std::string detail2;
    std::string clickUrl;
    int32_t locationType = 0;
    int32_t identityType = 0;

    // Numbers may come as texts; missing texts are empty, missing numbers 0.
    static KNNNearByMapItem initWithDic(const base::Value& place);
};

class KNNNearByMapLayerViewDelegate {
public:
    virtual ~KNNNearByMapLayerViewDelegate() = default;
    virtual void mapLayerClicked(const KNNNearByMapItem& item) { (void)item; }
};

class KNNNearByMapLayerView final : public ui::View {
public:
    static constexpr double kWideHeight = 86.764;
    static constexpr double kSquareHeight = 81.968;

    // The panel for a kind of place across a map of that frame.
    static std::shared_ptr<KNNNearByMapLayerView> initWithType(int32_t locationType, const gfx::Rect& superViewFrame);
    KNNNearByMapLayerView(int32_t locationType, const gfx::Rect& frame);

    void setDelegate(std::weak_ptr<KNNNearByMapLayerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    bool refreshWithItem(const KNNNearByMapItem& item);
    void refreshIdentifyIcons(int32_t bits);
    void mapLayerClicked();

    int32_t locationType() const { return locationType_; }
    const KNNNearByMapItem& item() const { return item_; }
    const ui::ImageViewPtr& image() const { return image_; }
    const ui::ImageViewPtr& realIcon() const { return realIcon_; }
    const std::shared_ptr<ui::Label>& name() const { return name_; }
    const std::shared_ptr<ui::Label>& detail1() const { return detail1_; }
    const std::shared_ptr<ui::Label>& detail2() const { return detail2_; }
    const std::vector<ui::ImageViewPtr>& identityIcons() const { return identityIcons_; }

private:
    bool isWide() const { return locationType_ == 1 || locationType_ == 2; }
    bool isSquare() const { return locationType_ == 3; }
    void build();
    // A rectangle of fractions of the panel, empty for a kind without a panel.
    gfx::Rect scaled(double x, double y, double width, double height) const;

    int32_t locationType_;
    KNNNearByMapItem item_;
    std::weak_ptr<KNNNearByMapLayerViewDelegate> delegate_;
    ui::ViewPtr background_;
    ui::ImageViewPtr image_;
    ui::ImageViewPtr realIcon_;
    std::shared_ptr<ui::Label> name_;
    std::shared_ptr<ui::Label> detail1_;
    std::shared_ptr<ui::Label> detail2_;
    std::vector<ui::ImageViewPtr> identityIcons_;
};
