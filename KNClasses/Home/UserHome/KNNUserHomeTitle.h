#pragma once
// The title bar over a home's grid sub-page (visitors, albums): one line of text on the home's title stripe,
// restyled with the skin.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/Label.h"

#include <memory>
#include <string>

class KNNUserHomeTitle : public KNView {
public:
    static constexpr double kHeight = 27;

    // The label takes the frame's y, so owners make the bar at y 0.
    static std::shared_ptr<KNNUserHomeTitle> create(const gfx::Rect& frame, const std::string& title);
    explicit KNNUserHomeTitle(const gfx::Rect& frame);

    const std::shared_ptr<ui::Label>& title() const { return title_; }
    void changeSkinAction(KCResManager& manager) override;

private:
    std::shared_ptr<ui::Label> title_;
};
