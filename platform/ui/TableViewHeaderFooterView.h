#pragma once
// A reusable header or footer of a table section: a content view for the caller's views and a text label.
// A table keeps the ones with a reuse identifier when their section leaves the screen and hands them out
// again through dequeueReusableHeaderFooterViewWithIdentifier (prepareForReuse runs then). Headers made from
// the data source's titles are of this class too.
//
// Main thread only.

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <string>

namespace ui {

class TableViewHeaderFooterView : public View {
public:
    static std::shared_ptr<TableViewHeaderFooterView> create(std::string reuseIdentifier = {});
    explicit TableViewHeaderFooterView(std::string reuseIdentifier);
    ~TableViewHeaderFooterView() override;

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Fills the view.
    const ViewPtr& contentView() const { return contentView_; }
    // Made on first use; laid out 15 points from the left, vertically centred (or at the bottom in a
    // grouped table's header, set by the table).
    const LabelPtr& textLabel();
    virtual void prepareForReuse() {}

    void layoutSubviews() override;

private:
    friend class TableView;

    std::string reuseIdentifier_;
    ViewPtr contentView_;
    LabelPtr textLabel_;
    bool bottomAligned_ = false;
};

using TableViewHeaderFooterViewPtr = std::shared_ptr<TableViewHeaderFooterView>;

} // namespace ui
