#pragma once
// A label of the feed's debug page that shows a marked-up text: the processed text, mentions, short links and
// anchors as tappable links, emoticon pictures in place of their codes. A tapped user link opens the member's
// home page, any other link the in-app web page. It never detects links of its own, never defers link work
// and always wraps by character.
//
// The text is parsed where it is set and shown once the main queue has run; the queued work keeps the label.
// Main thread only.

#include "KNClasses/Floors/Components/Widgets/KVAttributedLabel.h"
#include "KNClasses/Floors/Components/Widgets/KVAttributedLabelDelegate.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupBase.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupValue.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KLCallBackUnit;

class KNNAttributedLabel : public KVAttributedLabel, public KNNMarkupLabelTarget, public KVAttributedLabelDelegate {
public:
    static constexpr double kFontSize = 14.0;

    static std::shared_ptr<KNNAttributedLabel> create(const gfx::Rect& frame);
    explicit KNNAttributedLabel(const gfx::Rect& frame);

    // Nothing empties the label at once; a text is parsed now and shown when the main queue runs.
    void setRichText(std::optional<std::string> text);
    const std::optional<std::string>& richText() const { return richText_; }
    void startParseRichText();
    void startParseRichText(const KNNMarkupValue& value);

    // The label's own choices stay.
    void setAutoDetectLinks(bool) { setAutomaticallyAddLinksForType(0); }
    void setLineBreakMode(gfx::LineBreakMode) { KVAttributedLabel::setLineBreakMode(gfx::LineBreakMode::CharWrap); }

    // --- What the markup records apply
    void addLink(const std::optional<std::string>& url, base::text::Range range) override;
    void insertImage(const KNNMarkupPicture& picture, size_t index) override;
    gfx::Font font() const override { return font_; }
    // The font the texts set later are parsed and shown in.
    void setFont(const gfx::Font& font);
    void setFont(const gfx::Font& font, base::text::Range range) override;
    void setTextColor(const gfx::Color& color, base::text::Range range) override;
    void setLineHeight(double height, base::text::Range range) override;

    bool attributedLabelShouldFollowLink(KVAttributedLabel& label, const KVTextLink& link) override;
    void drawTextInRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    // The text with its placeholders and links, once every record has applied itself.
    void attributedTextDidChange();

    std::optional<std::string> richText_;
    gfx::Font font_;
    // The text being built from one parse, its links and pictures (in the processed text's positions).
    gfx::AttributedString building_;
    std::vector<std::pair<std::optional<std::string>, base::text::Range>> links_;
    std::vector<std::shared_ptr<KLCallBackUnit>> pictures_;
};
