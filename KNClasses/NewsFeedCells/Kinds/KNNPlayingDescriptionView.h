#pragma once
// An application's name followed by its description as one justified, character-wrapped styled text, each
// part in its own font and colour. While a touch rests on the name, the name's lines light up.
//
// Main thread only.

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>
#include <vector>

class KNNPlayingDescriptionView : public ui::View {
public:
    struct Style {
        std::optional<gfx::Font> nameFont;
        std::optional<gfx::Color> nameColor;
        std::optional<gfx::Font> descriptionFont;
        std::optional<gfx::Color> descriptionColor;
    };

    static std::shared_ptr<KNNPlayingDescriptionView> create(const std::string& name, const std::string& description,
                                                             const gfx::Rect& frame, const Style& style = {});
    using ui::View::View;

    // Rebuilds the text only when either part changed.
    void setGameName(const std::string& name, const std::string& description);

    const std::string& gameName() const { return gameName_; }
    const std::string& gameDescription() const { return gameDescription_; }
    const gfx::AttributedString& nameAndDescription() const { return nameAndDescription_; }
    // The rectangles the name takes in the current bounds, one per line.
    std::vector<gfx::Rect> nameFrames() const;
    const std::vector<ui::ViewPtr>& maskViews() const { return maskViews_; }
    // How often the styled text was built.
    int buildCount() const { return buildCount_; }

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    void build();
    void removeMasks();

    std::string gameName_;
    std::string gameDescription_;
    gfx::Font nameFont_ = gfx::Font::systemFont(12);
    gfx::Color nameColor_ = gfx::Color::blueColor();
    gfx::Font descriptionFont_ = gfx::Font::systemFont(12);
    gfx::Color descriptionColor_ = gfx::Color::blackColor();
    gfx::AttributedString nameAndDescription_;
    std::vector<ui::ViewPtr> maskViews_;
    int buildCount_ = 0;
};
