#pragma once
// A small skin picture placed inline like an emoticon (type 7), such as the lock in front of a whispered
// comment. It has no text.

#include "KNClasses/Floors/RichText/KNNFrameElement.h"

class KNNElementIcon : public KNNFrameElement {
public:
    explicit KNNElementIcon(const gfx::Rect& frame = {}) : KNNFrameElement(frame, kTypeIcon) {}

    // The skin image key of the picture.
    const std::string& iconName() const { return iconName_; }
    void setIconName(std::string name) { iconName_ = std::move(name); }

private:
    std::string iconName_;
};
