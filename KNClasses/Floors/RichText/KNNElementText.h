#pragma once
// A run of text: plain text, a link (anchor, bare link, topic, group-number search; type 8 with linkUrl),
// or a title that reports its action type when tapped (type 2).

#include "KNClasses/Floors/RichText/KNNPieceElement.h"

class KNNElementText : public KNNPieceElement {
public:
    KNNElementText() : KNNPieceElement(kTypeText) {}

    const std::string& linkUrl() const { return linkUrl_; }
    void setLinkUrl(std::string url) { linkUrl_ = std::move(url); }
    int32_t actionType() const { return actionType_; }
    void setActionType(int32_t actionType) { actionType_ = actionType; }

private:
    std::string linkUrl_;
    int32_t actionType_ = 0;
};
