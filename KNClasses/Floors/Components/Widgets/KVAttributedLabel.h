#pragma once
// A label that draws an attributed text with the text layout and makes parts of it tappable: web links (and
// telephone numbers when the device can dial) found in the text, and custom links that the owner adds over
// character ranges. The link under the finger is highlighted; lifting the finger on it (or close to where it
// went down) opens its URL through the application unless the delegate refuses.
//
// Links are styled at drawing time on a copy of the text, so the stored text keeps the owner's attributes.
// Setting a new text or attributed text drops the custom links: add them after the text.
//
// With onlyCatchTouchesOnLinks (the default) a touch on plain text passes to the views behind the label.
//
// Not for: the rich-text markup of the feed (emoticons, mentions), editing.
//
// Main thread only.

#include "KNClasses/Floors/Components/Widgets/KVAttributedLabelDelegate.h"
#include "KLBaseLibs/KVDataDetector.h"

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/TextFrame.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KVAttributedLabel : public ui::Label {
public:
    // How far above and below a line (and the text) a touch still finds a link.
    static constexpr double kTouchSlop = 5;
    // A touch that ends within this distance (each axis) of where it began counts as a tap on its link.
    static constexpr double kTapDistance = 10;

    static std::shared_ptr<KVAttributedLabel> create(const gfx::Rect& frame = {});
    explicit KVAttributedLabel(const gfx::Rect& frame = {});
    ~KVAttributedLabel() override;

    // --- Text. The plain-text setters hide the label's own so that the attributed text follows them.
    // Nothing when the label has no text.
    std::optional<gfx::AttributedString> attributedText();
    void setAttributedText(std::optional<gfx::AttributedString> text);
    // "\r\n" becomes "\n" and white space at both ends goes; the attributed text is built anew.
    void setText(std::string text);
    void setFont(const gfx::Font& font);
    void setTextColor(const gfx::Color& color);
    void setTextAlignment(gfx::TextAlignment alignment);
    void setLineBreakMode(gfx::LineBreakMode mode);
    // The attributed text from the plain text, font, colour, alignment and line-break mode (drops the
    // custom links).
    void resetAttributedText();

    // --- Links
    void addCustomLink(const std::string& url, gfx::TextRange range);
    void removeAllCustomLinks();
    const std::vector<KVTextLink>& customLinks() const { return customLinks_; }
    // The detected link (first) or custom link (in the order added) holding the UTF-16 index.
    std::optional<KVTextLink> linkAtCharacterIndex(size_t index) const;
    // The link under a point of the label.
    std::optional<KVTextLink> linkAtPoint(gfx::Point point);
    // A copy of the attributed text with the links coloured and underlined.
    std::optional<gfx::AttributedString> attributedTextWithLinks() const;
    // The link between touch-down and lift.
    const std::optional<KVTextLink>& activeLink() const { return activeLink_; }

    // --- Settings
    const gfx::Color& linkColor() const { return linkColor_; }
    void setLinkColor(const gfx::Color& color) { linkColor_ = color; }
    const gfx::Color& highlightedLinkColor() const { return highlightedLinkColor_; }
    void setHighlightedLinkColor(const gfx::Color& color) { highlightedLinkColor_ = color; }
    bool underlineLinks() const { return underlineLinks_; }
    void setUnderlineLinks(bool underline) { underlineLinks_ = underline; }
    bool centerVertically() const { return centerVertically_; }
    void setCenterVertically(bool center);
    // Lets the last line reach below the bounds rather than be cut.
    bool extendBottomToFit() const { return extendBottomToFit_; }
    void setExtendBottomToFit(bool extend);
    // KVTextCheckingType bits; 0 detects nothing.
    uint64_t automaticallyAddLinksForType() const { return linkTypes_; }
    void setAutomaticallyAddLinksForType(uint64_t types);
    bool onlyCatchTouchesOnLinks() const { return onlyCatchTouchesOnLinks_; }
    void setOnlyCatchTouchesOnLinks(bool only) { onlyCatchTouchesOnLinks_ = only; }
    std::shared_ptr<KVAttributedLabelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KVAttributedLabelDelegate> delegate) { delegate_ = std::move(delegate); }

    // The rectangle the text was last laid out in (y up, as the layout sees it).
    const gfx::Rect& drawingRect() const { return drawingRect_; }
    // Drops the laid-out text, then asks for drawing.
    void setNeedsDisplay();

    // --- View
    gfx::Size sizeThatFits(gfx::Size size) const override;
    ui::ViewPtr hitTest(gfx::Point point, const ui::Event* event) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;
    void drawTextInRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    // Lays the text out for the current bounds unless the cached frame is still good for them.
    const gfx::TextFrame* textFrame();
    void resetTextFrame();
    void drawActiveLinkHighlight(gfx::Context& context, const gfx::Rect& rect) const;
    void styleLink(gfx::AttributedString& text, const KVTextLink& link) const;
    gfx::ParagraphStyle paragraphStyle() const;

    std::optional<gfx::AttributedString> attributedText_;
    std::optional<gfx::TextFrame> textFrame_;
    gfx::AttributedString laidOutText_;
    gfx::Size textFrameBoundsSize_;
    gfx::Rect drawingRect_;
    std::vector<KVTextLink> customLinks_;
    std::optional<KVTextLink> activeLink_;
    gfx::Point touchStartPoint_;
    gfx::Color linkColor_ = gfx::Color::blueColor();
    gfx::Color highlightedLinkColor_ = gfx::Color::white(0.4, 0.3);
    uint64_t linkTypes_ = KVTextCheckingTypeLink;
    bool underlineLinks_ = true;
    bool centerVertically_ = false;
    bool onlyCatchTouchesOnLinks_ = true;
    bool extendBottomToFit_ = false;
    std::weak_ptr<KVAttributedLabelDelegate> delegate_;
};

using KVAttributedLabelPtr = std::shared_ptr<KVAttributedLabel>;
