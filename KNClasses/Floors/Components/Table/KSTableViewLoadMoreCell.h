#pragma once
// The cell of a KSTableViewLoadMoreItem: the item's title and a spinner that turns while the item loads. A
// subclass may put its own view in place of the spinner (resetLoadingAnimationView).

#include "KNClasses/Floors/Components/Table/KSTableViewCell.h"

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"

class KSTableViewLoadMoreCell : public KSTableViewCell {
public:
    static constexpr std::string_view kClassName = "KSTableViewLoadMoreCell";
    static constexpr double kRowHeight = 66.0; // one and a half ordinary rows
    static constexpr double kSpinnerRight = 34;
    static constexpr double kTitleLeft = 40;
    static constexpr double kTitleRightMargin = 6;

    static std::shared_ptr<KSTableViewLoadMoreCell> create(ui::TableViewCellStyle style,
                                                           const std::string& reuseIdentifier) {
        return make<KSTableViewLoadMoreCell>(style, reuseIdentifier);
    }
    static double tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object);

    KSTableViewLoadMoreCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    const ui::ViewPtr& loadingAnimationView() const { return loadingAnimationView_; }
    const ui::LabelPtr& titleLabel() const { return titleLabel_; }
    bool animating() const { return animating_; }
    // Starts or stops the spinner (any view in its place that is an activity indicator).
    virtual void setAnimating(bool animating);
    // Puts `view` in the spinner's place, in the content view.
    void resetLoadingAnimationView(const ui::ViewPtr& view);

    // Only for a different item: the title and the loading state of the item.
    void setObject(const KSObjectPtr& object) override;
    void layoutSubviews() override;

private:
    void buildLoadingAnimationView();
    void buildTitleLabel();

    ui::ViewPtr loadingAnimationView_;
    ui::LabelPtr titleLabel_;
    bool animating_ = false;
};
