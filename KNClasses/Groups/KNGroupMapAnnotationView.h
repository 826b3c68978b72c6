#pragma once
// A titled marker for a point of a map: the title on a stretchable bubble with an arrow at its right end,
// placed by the point it was made for. A finger lifted on it tells the delegate. The group's location map
// shows the standard pin instead; nothing there makes one of these.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>

class KNGroupMapAnnotationView;

class KNGroupMapAnnotationViewDelegate {
public:
    virtual ~KNGroupMapAnnotationViewDelegate() = default;
    virtual void tapedMapAnnotationView(KNGroupMapAnnotationView& view) { (void)view; }
};

class KNGroupMapAnnotationView : public KNView {
public:
    static constexpr double kHeight = 68;
    static constexpr double kBubbleHeight = 48;
    static constexpr double kFontSize = 15;

    // initWithPoint: no title and no bubble until setAnnotationTitle.
    static std::shared_ptr<KNGroupMapAnnotationView> create(gfx::Point point);
    explicit KNGroupMapAnnotationView(gfx::Point point);

    // Lays the marker out for the text; the bubble, label and arrow are made once.
    void setAnnotationTitle(const std::string& text);

    gfx::Point annotationPoint() const { return annotationPoint_; }
    const std::shared_ptr<ui::Label>& annotationTitle() const { return annotationTitle_; }
    const ui::ImageViewPtr& annotationImageView() const { return annotationImageView_; }
    const ui::ImageViewPtr& annotationArrowImageView() const { return annotationArrowImageView_; }
    void setDelegate(std::weak_ptr<KNGroupMapAnnotationViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

    double titleLeftMargin = 5;
    double arrowLeftMargin = 5;
    double arrowRightMargin = 10;
    double topMargin = 5;

private:
    std::shared_ptr<ui::Label> annotationTitle_;
    ui::ImageViewPtr annotationImageView_;
    ui::ImageViewPtr annotationArrowImageView_;
    gfx::Point annotationPoint_;
    std::weak_ptr<KNGroupMapAnnotationViewDelegate> delegate_;
};
