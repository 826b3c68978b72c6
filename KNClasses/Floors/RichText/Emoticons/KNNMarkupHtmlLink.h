#pragma once
// An anchor to the short-link host: its text shows, linked to its href.

#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupBase.h"

#include <string>

class KNNMarkupHtmlLink : public KNNMarkupBase {
public:
    void prepareMarkupForLabel(KNNMarkupLabelTarget& label) const override {
        attributingWithText(label);
        prepareMarkupStyleForLabel(label);
    }
    void attributingWithText(KNNMarkupTextTarget& text) const override {
        text.addLink(urlFromString(linkUrl_), range());
    }

    const std::string& linkUrl() const { return linkUrl_; }
    void setLinkUrl(std::string url) { linkUrl_ = std::move(url); }

private:
    std::string linkUrl_;
};
