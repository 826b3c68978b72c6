#pragma once
// A run of text in a colour and font of its own (type 1), composed by hand: the "悄悄话" in front of a
// whispered comment, the coloured middle of a label's range text. The label draws it with textColor and the
// skin font of textFontKey, else fontName/fontSize/boldFont.
//
// Its first layout measures with the skin font of the parameters' key (the parameters' own font when they
// name no key), keeps no room at the line end and cuts the last allowed line with "..." as text does.

#include "KNClasses/Floors/RichText/KNNPieceElement.h"
#include "platform/gfx/Color.h"

class KNNElementRangeText : public KNNPieceElement {
public:
    KNNElementRangeText() : KNNPieceElement(kTypeRangeText) {}

    const std::optional<gfx::Color>& textColor() const { return textColor_; }
    void setTextColor(std::optional<gfx::Color> color) { textColor_ = color; }
    // The key of the last layout.
    const std::optional<std::string>& textFontKey() const { return textFontKey_; }
    void setTextFontKey(std::optional<std::string> key) { textFontKey_ = std::move(key); }
    const std::optional<std::string>& fontName() const { return fontName_; }
    void setFontName(std::optional<std::string> name) { fontName_ = std::move(name); }
    bool boldFont() const { return boldFont_; }
    void setBoldFont(bool bold) { boldFont_ = bold; }
    double fontSize() const { return fontSize_; }
    void setFontSize(double size) { fontSize_ = size; }
    const std::string& linkUrl() const { return linkUrl_; }
    void setLinkUrl(std::string url) { linkUrl_ = std::move(url); }
    int32_t actionType() const { return actionType_; }
    void setActionType(int32_t actionType) { actionType_ = actionType; }

    // The font the label draws it with.
    std::optional<gfx::Font> drawingFont() const;

protected:
    FirstLayoutRules firstLayoutRules() const override { return {.lastLinePadding = false, .wholeLimit = false}; }
    std::optional<gfx::Font> firstLayoutFont(const KNNLayoutParams& params) override;
    std::optional<gfx::Font> relayoutFont(const KNNLayoutParams& params) override;

private:
    std::optional<gfx::Color> textColor_;
    std::optional<std::string> textFontKey_;
    std::optional<std::string> fontName_;
    bool boldFont_ = false;
    double fontSize_ = 0;
    std::string linkUrl_;
    int32_t actionType_ = 0;
};
