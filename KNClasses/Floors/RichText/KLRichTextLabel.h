#pragma once
// Draws one KLRichText: its lines (the last shown one cut with "…" when the text goes on), inline pictures
// (animated ones through their own views), a highlight behind a touched link and, while the copy menu shows,
// behind the whole text. A touch finds the link under it with 5 points of slack above and below a line and
// keeps it while the finger stays within 22 points; a release opens it: a user link ("zuzo://userid/<id>")
// the member's home page, any other the in-app web page, through the installed opener. A long press offers
// Copy of the marked-up input.
//
// The text frame is laid out on the first draw and kept. Main thread only.

#include "KNClasses/Floors/RichText/KLRichText.h"

#include "KCCommon/KCHookSlot.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/TextFrame.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class LongPressGestureRecognizer;
}

// Where a tapped link leads; the program installs the navigation (the label sits below the screens). Without
// one a tapped link opens nothing.
class KLRichTextLinkOpener : public KCHookSlot<KLRichTextLinkOpener> {
public:
    virtual ~KLRichTextLinkOpener() = default;
    // The route "userhome" with "fid".
    virtual void openUserHome(const std::string& userId, const ui::View& source) = 0;
    virtual void openWebPage(const std::string& url, const ui::View& source) = 0;
};

class KLRichTextLabel : public ui::View, public ui::MenuActionTarget {
public:
    static constexpr std::string_view kUserLinkScheme = "zuzo";
    static constexpr double kLinkSlack = 5;
    static constexpr double kNearLink = 22;

    static void installLinkOpener(std::shared_ptr<KLRichTextLinkOpener> opener);
    static std::shared_ptr<KLRichTextLinkOpener> linkOpener();
    // Where a tapped link of a markup label leads: nothing without a URL or for a user link with no id after
    // its prefix.
    static void openLink(const std::optional<std::string>& url, const ui::View& source);

    // initWithFrame:richText:
    static std::shared_ptr<KLRichTextLabel> create(const gfx::Rect& frame, std::shared_ptr<KLRichText> richText);
    KLRichTextLabel(const gfx::Rect& frame, std::shared_ptr<KLRichText> richText);
    ~KLRichTextLabel() override;

    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines) { numberOfLines_ = lines; }
    bool isSelectedForCopy() const { return isSelectedForCopy_; }
    const std::optional<KLRichText::Link>& touchedLink() const { return touchedLink_; }
    const std::shared_ptr<KLRichText>& richText() const { return richText_; }
    const std::optional<gfx::TextFrame>& textFrame() const { return textFrame_; }

    // The link under a point of the label; nothing without a text frame.
    std::optional<KLRichText::Link> linkAtPoint(gfx::Point point) const;
    std::optional<KLRichText::Link> linkAtIndex(size_t index) const;
    bool isPointNearLink(gfx::Point point, const KLRichText::Link& link) const;
    int numberOfDisplayedLines() const;
    // The box of the characters of the range in a line of the text frame, in the label's space, rounded to
    // whole points; zero when the line holds none of them.
    gfx::Rect rectForRangeInLine(base::text::Range range, size_t line) const;
    // Opens the URL as a tapped link does.
    void openURL(const std::optional<std::string>& url);

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

    void longPressGesture();
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(std::string_view action, const ui::Responder* sender) const override;
    bool performMenuAction(std::string_view action) override;

private:
    // The frame's lines in the label's y-down space: each line's box (top left, width, ascent + descent).
    gfx::Rect lineBox(size_t line) const;
    void drawCopyBackground(gfx::Context& context) const;
    void drawImages(gfx::Context& context) const;
    void drawLink(gfx::Context& context) const;
    void drawText(gfx::Context& context, const gfx::Rect& rect) const;
    void menuWillHide();

    int numberOfLines_ = 0;
    bool isSelectedForCopy_ = false;
    gfx::Color highlightedLinkBackgroundColor_ = gfx::Color::white(0.5, 0.5);
    std::optional<gfx::TextFrame> textFrame_;
    std::optional<KLRichText::Link> originalLink_;
    std::optional<KLRichText::Link> touchedLink_;
    gfx::Point touchPoint_;
    std::shared_ptr<KLRichText> richText_;
    std::shared_ptr<ui::LongPressGestureRecognizer> longPress_;
    base::ObserverToken menuObservation_;
};
