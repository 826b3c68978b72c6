#pragma once
// A short link of the network's short-link host, linked to itself.

#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupBase.h"

class KNNMarkupLink : public KNNMarkupBase {
public:
    void prepareMarkupForLabel(KNNMarkupLabelTarget& label) const override {
        attributingWithText(label);
        prepareMarkupStyleForLabel(label);
    }
    void attributingWithText(KNNMarkupTextTarget& text) const override {
        text.addLink(urlFromString(originalStr()), range());
    }
};
