#pragma once
// The shield over the main menu while one of its popups is open: a touch on it closes the popups, except in
// the band around the open popup, where it is passed on and changes nothing. Hidden (and untouchable) while
// no popup is open.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include <cstdint>
#include <memory>

class KNCatalogTouchView;

class KNCatalogTouchViewDelegate {
public:
    virtual ~KNCatalogTouchViewDelegate() = default;
    virtual void catalogTouchViewTouchEnd(KNCatalogTouchView& view) { (void)view; }
};

class KNCatalogTouchView : public KNView {
public:
    enum MaskType : int32_t { kMaskNone = 0, kMaskStylePopup = 2, kMaskSettingsPopup = 3 };
    // The band of an open popup: 160 x 65 from 134 points above the bottom.
    static constexpr double kBandTopFromBottom = 134.0;
    static constexpr double kBandHeight = 65.0;
    static constexpr double kStyleBandLeft = 47.0;
    static constexpr double kSettingsBandLeft = 111.0;
    static constexpr double kBandWidth = 160.0;

    explicit KNCatalogTouchView(const gfx::Rect& frame = {});

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

    int32_t touchViewMaskType() const { return touchViewMaskType_; }
    // Hidden exactly for kMaskNone.
    void setTouchViewMaskType(int32_t type);
    std::shared_ptr<KNCatalogTouchViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KNCatalogTouchViewDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    std::weak_ptr<KNCatalogTouchViewDelegate> delegate_;
    int32_t touchViewMaskType_ = kMaskNone;
};
