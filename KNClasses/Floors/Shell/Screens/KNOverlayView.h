#pragma once
// The state overlay of a screen: it covers the middle of the content with a spinner and a text while the
// screen loads, and with a picture and a text when the list is empty, after a failure or when access is
// refused. A screen shows a state through KNBaseViewController::setOverlayStatus; the texts can be changed per
// screen (setEmptyText most often).
//
// Geometry, in the overlay: the picture across the top (width x 125), the text below it ((width - 50) x 57,
// any number of lines, centred, skin style "73ListEmptyLabel"), the spinner (30 x 30) centred at y 95. The
// parts are made on first use.
//
// Main thread only.

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNOverlayView : public ui::View {
public:
    // The shown state, numbered as the client numbers it.
    enum Status : int32_t {
        kStatusNone = 1,
        kStatusLoading = 2,
        kStatusEmpty = 3,
        kStatusError = 4,
        kStatusForbidden = 5,
    };

    static constexpr double kHeight = 182;
    static constexpr double kImageHeight = 125;
    static constexpr double kLabelInset = 25;
    static constexpr double kLabelHeight = 57;
    static constexpr double kSpinnerSide = 30;
    static constexpr double kSpinnerTop = 95;
    static constexpr std::string_view kLabelStyle = "73ListEmptyLabel";
    static constexpr std::string_view kEmptyImage = "overlay_empty";
    static constexpr std::string_view kErrorImage = "overlay_error";
    static constexpr std::string_view kForbiddenImage = "overlay_forbit";

    static std::shared_ptr<KNOverlayView> create(const gfx::Rect& frame);
    explicit KNOverlayView(const gfx::Rect& frame);

    int32_t status() const { return overlayStatus_; }
    // Stores the value only.
    void setStatus(int32_t status) { overlayStatus_ = status; }
    // Stores the state and shows its content: loading spins and shows loadingText; empty, error and forbidden
    // stop the spinner and show their picture and text; none stops it and clears both; any other value stops
    // the spinner and keeps the picture and text that were there.
    void suitForStatus(int32_t status);
    // Re-applies the text style and the spinner's colour for the current skin; the picture changes at the next
    // suitForStatus.
    void changeSkinAction();
    // The state picture: from the skin with supportSkin, else from the application's own images; nothing for
    // no name.
    void resetImgWithName(std::optional<std::string_view> name);

    const std::shared_ptr<ui::ImageView>& imgView();
    const std::shared_ptr<ui::Label>& label();
    const std::shared_ptr<ui::ActivityIndicator>& indicatorView();

    const std::string& loadingText() const { return loadingText_; }
    void setLoadingText(std::string text) { loadingText_ = std::move(text); }
    const std::string& emptyText() const { return emptyText_; }
    void setEmptyText(std::string text) { emptyText_ = std::move(text); }
    const std::string& errorText() const { return errorText_; }
    void setErrorText(std::string text) { errorText_ = std::move(text); }
    const std::string& forbitText() const { return forbitText_; }
    void setForbitText(std::string text) { forbitText_ = std::move(text); }
    bool supportSkin() const { return supportSkin_; }
    void setSupportSkin(bool support) { supportSkin_ = support; }
    // Showing and hiding fade instead of switching at once.
    bool animate() const { return animate_; }
    void setAnimate(bool animate) { animate_ = animate; }

private:
    void applySpinnerStyle();

    int32_t overlayStatus_ = 0;
    std::shared_ptr<ui::ImageView> imgView_;
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::ActivityIndicator> indicatorView_;
    std::string loadingText_;
    std::string emptyText_;
    std::string errorText_;
    std::string forbitText_;
    bool supportSkin_ = false;
    bool animate_ = false;
};
