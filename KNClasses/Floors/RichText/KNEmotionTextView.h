#pragma once
// A scrolling text with emoticons, such as a photo description in the full-screen photo viewer: the text is
// laid out by a rich text in the system font of a size and shown by a rich label 10 points in and 5 down;
// a long press offers Copy of the text as written, codes included.
//
// Make it with create(). Main thread only.

#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class LongPressGestureRecognizer;
}

class KNEmotionTextView : public ui::ScrollView, public ui::MenuActionTarget {
public:
    static std::shared_ptr<KNEmotionTextView> create(const gfx::Rect& frame = {});
    explicit KNEmotionTextView(const gfx::Rect& frame = {});
    ~KNEmotionTextView() override;

    // Lays the text out for the width (the screen's width less 20 when it is not positive) and shows it;
    // an empty text changes nothing.
    void setTextWithFontInfo(std::string_view text, double maxWidth, double fontSize, bool isBold);

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    // The pieces of text() made by parseText: emoticon codes and single characters.
    const std::vector<std::string>& subTextArray() const { return subTextArray_; }
    const std::optional<gfx::Font>& font() const { return font_; }
    void setFont(std::optional<gfx::Font> font) { font_ = std::move(font); }
    const std::optional<gfx::Color>& textColor() const { return textColor_; }
    void setTextColor(std::optional<gfx::Color> color) { textColor_ = color; }
    // Kept for owners.
    int imageType() const { return imageType_; }
    void setImageType(int type) { imageType_ = type; }
    const std::shared_ptr<KNNCustomRichLabel>& richText() const { return richText_; }

    // The label is the only subview.
    void layoutContent();
    // A change of size lays the content out again.
    void layoutSubviews() override;
    void parseText();
    // Moves the running point on by a size, to the next line past the width less 20.
    void calcCurrentPoint(gfx::Size size);
    gfx::Point currentPoint() const { return currentPoint_; }

    void longPressAction();
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(std::string_view action, const ui::Responder* sender) const override;
    bool performMenuAction(std::string_view action) override;

private:
    std::string text_;
    std::vector<std::string> subTextArray_;
    std::optional<gfx::Font> font_;
    std::optional<gfx::Color> textColor_;
    gfx::Point currentPoint_;
    int imageType_ = 0;
    std::shared_ptr<ui::LongPressGestureRecognizer> longPress_;
    std::shared_ptr<KNNCustomRichLabel> richText_;
};
