#pragma once
// Draws one feed time: the type icon (a skin image key) in the record's icon frame and the wording at its time
// frame. Draws nothing until it has a font, a text colour and a record. Clear background; it draws again when
// its size changes.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeData.h"

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

class KNNTimeLabel : public ui::View {
public:
    explicit KNNTimeLabel(const gfx::Rect& frame = {});

    void setIcon(std::string icon, std::shared_ptr<const KNNTimeData> timeData);
    void setTextColor(std::optional<gfx::Color> color);
    void setFont(std::optional<gfx::Font> font);

    const std::string& icon() const { return icon_; }
    const std::shared_ptr<const KNNTimeData>& timeData() const { return timeData_; }

    void layoutSubviews() override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    std::shared_ptr<const KNNTimeData> timeData_;
    std::string icon_;
    std::optional<gfx::Color> textColor_;
    std::optional<gfx::Font> font_;
};
