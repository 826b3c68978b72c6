#pragma once
// The publish bar above the feed: voice, status, photo and check-in, each reporting itself to the delegate by
// its tag.
//
// Main thread only.

#include "KNClasses/Shell/Screens/KNView.h"

#include "platform/ui/Button.h"

#include <array>
#include <memory>

class KNNPublishView;

class KNNPublishViewDelegate {
public:
    virtual ~KNNPublishViewDelegate() = default;
    virtual void publishViewButtonAction(ui::Button& button) = 0;
};

class KNNPublishView : public KNView {
public:
    static constexpr int kSpeakTag = 1000;
    static constexpr int kStatusTag = 1001;
    static constexpr int kPhotoTag = 1002;
    static constexpr int kCheckInTag = 1003;
    static constexpr double kHeight = 47;

    static std::shared_ptr<KNNPublishView> create(const gfx::Rect& frame);
    explicit KNNPublishView(const gfx::Rect& frame);

    void setDelegate(const std::shared_ptr<KNNPublishViewDelegate>& delegate) { delegate_ = delegate; }
    const std::array<ui::ButtonPtr, 4>& buttons() const { return buttons_; }

    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;

private:
    std::array<ui::ButtonPtr, 4> buttons_;
    std::weak_ptr<KNNPublishViewDelegate> delegate_;
};
