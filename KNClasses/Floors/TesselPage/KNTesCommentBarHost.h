#pragma once
// A screen that carries the comment bar without being a table screen (a member's home): it names the table
// whose tapped row the bar keeps visible and whose content the cover scrolls.

#include "platform/ui/TableView.h"

#include <memory>

class KNTesCommentBarHost {
public:
    virtual ~KNTesCommentBarHost() = default;
    virtual std::shared_ptr<ui::TableView> commentBarTable() const = 0;
};
