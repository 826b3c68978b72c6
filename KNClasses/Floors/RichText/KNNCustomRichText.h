#pragma once
// One text turned into rich-text elements and laid out for one width, with the settings that decide how:
// the font (a skin key, or a name, size and weight), where the first line starts, the line spacing, which
// markup kinds are recognised and made actionable, an optional cut after some lines or a height, and room
// kept free at the end of the last line. Feed items and comment records build one per text when their data
// is parsed; cells hand its elements and frame to a KNNCustomRichLabel and never parse again. For another
// width, layoutWithWidth lays the same elements out again without parsing (and without cutting again).
//
// Compositions: a caller may lay out an element of its own (a bold name before a comment), start the text
// behind it with setOriginalPnt, parse, insert its element in front, and move the last line down.
//
// The frame's width is measured from x = 0 of the drawing view, its height from the topmost element.
//
// One thread at a time, any thread: layout measures in place (font metrics and skin lookups are thread-safe).

#include "KNClasses/Floors/RichText/KNNElementBase.h"

#include <cfloat>
#include <optional>
#include <string>
#include <string_view>

class KNNCustomRichText {
public:
    KNNCustomRichText() = default;

    // --- Laying out
    // Parses the text and keeps the elements (none for an empty text); the frame keeps its origin.
    void setRichText(std::string_view text, double width);
    // The text unparsed as one title element (type 2) that reports actionType when tapped.
    void setTitleText(std::string_view text, double width, int32_t actionType);
    // The same with action type 0: touchable, but reporting nothing by itself.
    void setTextWithoutParsing(std::string_view text, double width);
    // The elements again for another width, each continuing where the previous one ended; nothing for a
    // width that is not positive or while there are no elements.
    void layoutWithWidth(double width);
    // The frame's size from the elements; zero while there are none.
    void updateFrame();

    // --- Composing
    // At the index when it lies within the elements, else at the end. The element is taken as laid out.
    void insertRichElement(const KNNElementPtr& element, size_t index);
    // The elements that start on the last line: the last one first, then backwards; nothing without elements.
    std::optional<KNNElementArray> getLastLineElementsArray() const;
    // Moves the elements of the last line down by the distance and makes the frame that much taller.
    void setLastLineAdd(double distance);

    // --- Reading
    const std::optional<KNNElementArray>& richData() const { return richData_; }
    void setRichData(std::optional<KNNElementArray> elements) { richData_ = std::move(elements); }
    // The texts of the elements joined: what Copy takes.
    std::string richText() const;
    gfx::Point lastLineTopRight() const;
    gfx::Rect lastElementFrame() const;

    const gfx::Rect& frame() const { return frame_; }
    void setFrame(const gfx::Rect& frame) { frame_ = frame; }
    // The frame's origin; the elements stay where they are.
    void moveTo(gfx::Point point) { frame_.origin = point; }
    gfx::Size size() const { return frame_.size; }
    double left() const { return frame_.x(); }
    double top() const { return frame_.y(); }
    double width() const { return frame_.width(); }
    double height() const { return frame_.height(); }

    // --- Settings
    const std::optional<std::string>& fontKey() const { return fontKey_; }
    void setFontKey(std::optional<std::string> key) { fontKey_ = std::move(key); }
    const std::optional<std::string>& fontName() const { return fontName_; }
    void setFontName(std::optional<std::string> name) { fontName_ = std::move(name); }
    bool boldFont() const { return boldFont_; }
    void setBoldFont(bool bold) { boldFont_ = bold; }
    double fontSize() const { return fontSize_; }
    void setFontSize(double size) { fontSize_ = size; }
    gfx::Point originalPnt() const { return originalPnt_; }
    void setOriginalPnt(gfx::Point point) { originalPnt_ = point; }
    double lineSpace() const { return lineSpace_; }
    void setLineSpace(double space) { lineSpace_ = space; }
    // Kept for callers.
    int linkIndex() const { return linkIndex_; }
    void setLinkIndex(int index) { linkIndex_ = index; }
    int currentLine() const { return currentLine_; }
    void setCurrentLine(int line) { currentLine_ = line; }
    int skipType() const { return skipType_; }
    void setSkipType(int mask) { skipType_ = mask; }
    int parseType() const { return parseType_; }
    void setParseType(int mask) { parseType_ = mask; }
    int clipType() const { return clipType_; }
    void setClipType(int type) { clipType_ = type; }
    double clipValue() const { return clipValue_; }
    void setClipValue(double value) { clipValue_ = value; }
    double lastLinePadding() const { return lastLinePadding_; }
    void setLastLinePadding(double padding) { lastLinePadding_ = padding; }

    // The parameters a text setter hands to the parser and the elements.
    KNNLayoutParams textParams(double width) const;

private:
    KNNLayoutParams fontParams(double width) const;
    void setUnparsed(std::string_view text, double width, int32_t actionType);

    gfx::Rect frame_;
    std::optional<KNNElementArray> richData_;
    std::optional<std::string> fontKey_;
    std::optional<std::string> fontName_;
    bool boldFont_ = false;
    double fontSize_ = 16;
    gfx::Point originalPnt_;
    double lineSpace_ = 0;
    int linkIndex_ = 0;
    int currentLine_ = 1;
    int skipType_ = 255;
    int parseType_ = 255;
    int clipType_ = 0;
    double clipValue_ = FLT_MAX;
    double lastLinePadding_ = 0;
};
