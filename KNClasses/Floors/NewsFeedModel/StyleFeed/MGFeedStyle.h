#pragma once
// One feed style, read from one style file: the name it is registered under, its colours and base font, and
// its components in document order. The root element of the file (of any name) is the style.

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyleContainer.h"

#include <libxml/tree.h>

#include <optional>
#include <string>

class MGFeedStyle {
public:
    // Fills the style from the document's root element; fails (kFormatDomain) without a document or a root.
    base::Result<void> parseStyle(const xmlDoc* document);

    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> value) { name_ = std::move(value); }
    const std::optional<gfx::Color>& foreground() const { return foreground_; }
    void setForeground(std::optional<gfx::Color> value) { foreground_ = std::move(value); }
    const std::optional<gfx::Color>& background() const { return background_; }
    void setBackground(std::optional<gfx::Color> value) { background_ = std::move(value); }
    const std::optional<gfx::Font>& baseFont() const { return baseFont_; }
    void setBaseFont(std::optional<gfx::Font> value) { baseFont_ = std::move(value); }
    const MGFeedStyleContainer::Elements& styleElements() const { return styleElements_; }
    MGFeedStyleContainer::Elements& styleElements() { return styleElements_; }

private:
    std::optional<std::string> name_;
    std::optional<gfx::Color> foreground_;
    std::optional<gfx::Color> background_;
    std::optional<gfx::Font> baseFont_;
    MGFeedStyleContainer::Elements styleElements_;
};
