#pragma once
// An @-mention (type 3 with user id and name, 5 without) or a comment author's name in mention form (type 4).
// It shows the "@" and the name; its text reads back with the id in parentheses, as it was written.

#include "KNClasses/Floors/RichText/KNNPieceElement.h"

class KNNElementAt : public KNNPieceElement {
public:
    KNNElementAt() : KNNPieceElement(kTypeAt) {}

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    int64_t userId() const { return userId_; }
    void setUserId(int64_t userId) { userId_ = userId; }

    // What is shown: the "@" and the name.
    std::string atText() const { return joinedText(); }
    // atText() and "(id)"; empty while nothing is laid out.
    std::string text() const override;

protected:
    FirstLayoutRules firstLayoutRules() const override { return {.wholeLineSpace = true}; }
    std::string relayoutText() const override { return atText(); }

private:
    std::string name_;
    int64_t userId_ = 0;
};
