#pragma once
// An emoticon of a text (type 6): the picture of its record in a square, 16 by 16 when the parser made it.
// Its text is the emoticon's code, so Copy gives back what was written.

#include "KNClasses/Floors/RichText/Emoticons/KNEmotion.h"
#include "KNClasses/Floors/RichText/KNNFrameElement.h"

class KNNElementEmotion : public KNNFrameElement {
public:
    explicit KNNElementEmotion(const gfx::Rect& frame = {}) : KNNFrameElement(frame, kTypeEmotion) {}

    const std::optional<KNEmotion>& emotion() const { return emotion_; }
    void setEmotion(std::optional<KNEmotion> emotion) { emotion_ = std::move(emotion); }

    std::string text() const override;

private:
    std::optional<KNEmotion> emotion_;
};
