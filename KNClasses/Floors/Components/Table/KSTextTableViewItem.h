#pragma once
// An item that is one line of text. setText announces "text".

#include "KNClasses/Floors/Components/Table/KSTableViewItem.h"

#include <memory>
#include <string>

class KSTextTableViewItem : public KSTableViewItem {
public:
    static std::shared_ptr<KSTextTableViewItem> itemWithText(std::string text);

    const std::string& text() const { return text_; }
    void setText(std::string text);

private:
    std::string text_;
};
