#pragma once
// The overlay of one picture introduction: the picture on the shared dimming window, over everything, until a
// tap or a swipe in any direction takes it away. Not itself a view: it owns the picture's view, and the dimming
// window keeps it alive while it shows, so a caller may show one and forget it.
//
// Main thread only.

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"

#include <memory>
#include <string_view>

class FeatureIntroDelegate {
public:
    virtual ~FeatureIntroDelegate() = default;
    virtual void featureDidHide() {}
};

class KVFeatureIntroView : public std::enable_shared_from_this<KVFeatureIntroView> {
public:
    // A picture of the application's resources by name: the bundle's file, else the skin's picture; nullptr
    // when neither has it.
    static gfx::ImagePtr introImageNamed(std::string_view name);

    static std::shared_ptr<KVFeatureIntroView> kvFeatureIntroViewWithImageNamed(std::string_view name,
                                                                                const gfx::Rect& frame, double alpha);
    KVFeatureIntroView(gfx::ImagePtr image, const gfx::Rect& frame, double alpha);
    KVFeatureIntroView(const KVFeatureIntroView&) = delete;
    KVFeatureIntroView& operator=(const KVFeatureIntroView&) = delete;

    // Onto the dimming window (clear, fully opaque); held there until hidden.
    void show();
    // Tells the delegate, takes the picture off and lets go; nothing when already hidden.
    void hide();

    // nullptr once hidden.
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    std::shared_ptr<FeatureIntroDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<FeatureIntroDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void addRecognizers();

    std::shared_ptr<ui::ImageView> imageView_;
    std::weak_ptr<FeatureIntroDelegate> delegate_;
    bool shown_ = false;
};
