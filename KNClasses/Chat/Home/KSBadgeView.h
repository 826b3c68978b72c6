#pragma once
// A count badge that sizes itself to its text: type 1 a big badge, type 2 a small one (which also moves to
// x 22), any other type a focus mark without text. A badge without text hides.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string>

class KSBadgeView : public KNView {
public:
    enum Type : int32_t { kBig = 1, kSmall = 2 };

    static std::shared_ptr<KSBadgeView> initWithType(int32_t type, const gfx::Rect& frame) {
        return make<KSBadgeView>(type, frame);
    }
    KSBadgeView(int32_t type, const gfx::Rect& frame);

    void setBadgeViewText(const std::optional<std::string>& text);
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const std::shared_ptr<ui::ImageView>& backgroundView() const { return backgroundView_; }
    int32_t type() const { return type_; }

private:
    gfx::Font textFont() const;

    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::ImageView> backgroundView_;
    int32_t type_;
};
