#pragma once
// A skin image a caller puts into a processed text (the parser makes none): inserted at the range's start,
// without style.

#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupBase.h"

#include <string>

class KNNMarkupImage : public KNNMarkupBase {
public:
    void prepareMarkupForLabel(KNNMarkupLabelTarget& label) const override { attributingWithText(label); }
    void attributingWithText(KNNMarkupTextTarget& text) const override;

    const std::string& imageName() const { return imageName_; }
    void setImageName(std::string name) { imageName_ = std::move(name); }

private:
    std::string imageName_;
};
