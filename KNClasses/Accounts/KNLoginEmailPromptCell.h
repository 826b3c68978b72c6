#pragma once
// A row of the e-mail completion list: the completion in grey, cut at its head when too long (the domain is
// what the member chooses by), over a thin skinned line at the foot of the row.

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class KNLoginEmailPromptCell : public ui::TableViewCell {
public:
    KNLoginEmailPromptCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<KNLoginEmailPromptCell> create(std::string reuseIdentifier);

    // The line at the foot of the row.
    const ui::ImageViewPtr& separatorView() const { return separatorView_; }

private:
    ui::ImageViewPtr separatorView_;
};
