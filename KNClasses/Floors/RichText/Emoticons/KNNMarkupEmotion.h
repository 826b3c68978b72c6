#pragma once
// A known emoticon code: nothing in the text, its picture inserted where the code stood (no style).

#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupBase.h"

class KNNMarkupEmotion : public KNNMarkupBase {
public:
    void prepareMarkupForLabel(KNNMarkupLabelTarget& label) const override { attributingWithText(label); }
    void attributingWithText(KNNMarkupTextTarget& text) const override;
    // The code's picture, animated for a GIF; null pictures when it has no readable file.
    KNNMarkupPicture picture() const;
};
