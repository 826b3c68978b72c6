#pragma once
// A view that shows styled text (gfx::StyledText): the chat bubbles' and notices' markup with links and inline
// pictures. Link taps are reported through a callback, with the link drawn in its pressed colour while the
// finger is on it. Named styles come from the global style sheet; inline pictures whose source is
// "bundle://<file>" or "documents://<file>" are read from the resource folder set with setBundlePath and the
// documents folder of FileLocations.
//
// Not for: editing, plain text (ui::Label).
//
// Main thread only (the picture loader it installs answers on any thread).

#include "platform/gfx/StyledText.h"
#include "platform/ui/View.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ui {

class StyledLabel : public View {
public:
    using LinkHandler = std::function<void(const std::string& url)>;

    static std::shared_ptr<StyledLabel> create(const gfx::Rect& frame = {});
    explicit StyledLabel(const gfx::Rect& frame = {});

    // Nothing shows no text.
    const std::optional<gfx::StyledText>& styledText() const { return text_; }
    void setStyledText(std::optional<gfx::StyledText> text);

    // Applied to the styled text now and to every text set later.
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& font);
    const gfx::Color& textColor() const { return textColor_; }
    void setTextColor(const gfx::Color& color);
    gfx::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(gfx::TextAlignment alignment);

    // The height of the text laid out at a width; 0 without text.
    double heightForWidth(double width) const;

    void setLinkHandler(LinkHandler handler) { linkHandler_ = std::move(handler); }
    // The link under the finger, drawn pressed.
    std::optional<size_t> highlightedLink() const { return highlightedLink_; }

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

    // Where "bundle://" pictures are read from; installs the process-wide picture loader of styled text.
    static void setBundlePath(std::filesystem::path path);
    // The file of a picture source, or nothing for another scheme.
    static std::optional<std::filesystem::path> fileForSource(std::string_view src);

private:
    void apply();
    std::optional<size_t> linkAt(const TouchSet& touches) const;

    std::optional<gfx::StyledText> text_;
    gfx::Font font_;
    gfx::Color textColor_;
    gfx::TextAlignment alignment_ = gfx::TextAlignment::Natural;
    std::optional<size_t> highlightedLink_;
    LinkHandler linkHandler_;
};

} // namespace ui
