#pragma once
// One element of a rich text: a run of text, a mention, an emoticon, an icon. Every element knows where it
// lies (laid out once when it is made) and how to lay itself out again for another width, so that drawing
// and hit-testing never measure. The base answers as an element with nothing in it.
//
// Type codes (what the label draws and which taps it reports):
//   0 plain text (also a link or mention after it was cut with "...")   1 range text of its own colour/font
//   2 title text with an action type                                      3 @-mention with user id and name
//   4 a comment author's name in mention form                             5 @-mention without an id
//   6 emoticon   7 icon   8 link (anchor, bare link, topic, group-number search)
//
// An element is made and laid out on one thread at a time, any thread; it measures in place.

#include "KNClasses/Floors/RichText/KNNLayoutParams.h"
#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KNNElementBase {
public:
    enum Type : int32_t {
        kTypeText = 0,
        kTypeRangeText = 1,
        kTypeTitle = 2,
        kTypeAt = 3,
        kTypeName = 4,
        kTypeAtInactive = 5,
        kTypeEmotion = 6,
        kTypeIcon = 7,
        kTypeLink = 8,
    };

    virtual ~KNNElementBase() = default;

    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }

    // Lays the element out again at params' origin for params' width (no cut, nothing written back).
    virtual void layoutWithParams(KNNLayoutParams& params) { (void)params; }
    // What the element shows, as text: what Copy takes.
    virtual std::string text() const { return {}; }

    virtual void move(gfx::Point offset) { (void)offset; }
    virtual void moveTo(gfx::Point point) { (void)point; }
    // Moves only what lies on the element's last line.
    virtual void lastLineMove(gfx::Point offset) { (void)offset; }

    virtual gfx::Rect lastElementFrame() const { return {}; }
    virtual gfx::Point origin() const { return {}; }
    virtual double top() const { return 0; }
    virtual double bottom() const { return 0; }
    virtual double left() const { return 0; }
    virtual double right() const { return 0; }
    virtual double width() const { return 0; }
    virtual double height() const { return 0; }
    // Where the next element continues: the top right of the last line.
    virtual gfx::Point lastLineTopRight() const { return {}; }

    virtual bool isPointInElement(gfx::Point point) const {
        (void)point;
        return false;
    }
    virtual void setElementHighlighted(bool highlighted) { (void)highlighted; }

protected:
    explicit KNNElementBase(int32_t type = kTypeText) : type_(type) {}

private:
    int32_t type_;
};

using KNNElementPtr = std::shared_ptr<KNNElementBase>;
using KNNElementArray = std::vector<KNNElementPtr>;
