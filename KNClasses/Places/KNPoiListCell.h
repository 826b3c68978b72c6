#pragma once
// A row of the place picker: a place (icon, name, visits line and the own check-in mark), a one-label row
// (more places, nothing found, create) or the three-part create row whose middle, the typed name, is cut at
// its tail when the row is too narrow. The parts are made on use and dropped on reuse.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>

class KNPoiListCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kVisitsFormat = "次到访";
    static constexpr double kNameLeft = 38;
    static constexpr double kIconLeft = 11;
    static constexpr gfx::Size kCreateIconSize{20, 20};

    static std::shared_ptr<KNPoiListCell> create(const std::string& reuseIdentifier);
    explicit KNPoiListCell(const std::string& reuseIdentifier);

    // A place entry; a null one does nothing.
    void setWithPoiCellInfoDic(const base::Value& place);
    void addOtherNameLabel(std::string_view text, bool imageFlag);
    void addOtherNameLabel(std::string_view prefix, std::string_view middle, std::string_view suffix, bool imageFlag);
    void addIconView();

    bool bIsSelected() const { return bIsSelected_; }
    void setBIsSelected(bool selected);
    bool bSelfCheckin() const { return bSelfCheckin_; }
    const std::shared_ptr<ui::ImageView>& isSelectIconView() const { return isSelectIconView_; }
    const std::shared_ptr<ui::Label>& placeNameLabel() const { return placeNameLabel_; }
    const std::shared_ptr<ui::Label>& reportTimesLabel() const { return reportTimesLabel_; }
    const std::shared_ptr<ui::Label>& otherNameLabel() const { return otherNameLabel_; }
    const std::shared_ptr<ui::ImageView>& footIconView() const { return footIconView_; }
    const std::shared_ptr<ui::ImageView>& createIconView() const { return createIconView_; }
    const std::shared_ptr<ui::Label>& prefixTextLabel() const { return prefixTextLabel_; }
    const std::shared_ptr<ui::Label>& middleTextLabel() const { return middleTextLabel_; }
    const std::shared_ptr<ui::Label>& suffixTextLabel() const { return suffixTextLabel_; }
    // Every text the row shows, in order.
    std::string texts() const;

    void prepareForReuse() override;
    void layoutSubviews() override;
    void setSelected(bool selected, bool animated) override;

private:
    static std::shared_ptr<ui::Label> linkLabel(std::string_view text);
    void clearContent();
    void layoutPlace();
    void layoutOneLabel();
    void layoutThreeParts();

    std::shared_ptr<ui::ImageView> isSelectIconView_;
    bool bIsSelected_ = false;
    bool bSelfCheckin_ = false;
    std::shared_ptr<ui::Label> placeNameLabel_;
    std::shared_ptr<ui::Label> reportTimesLabel_;
    std::shared_ptr<ui::Label> otherNameLabel_;
    std::shared_ptr<ui::ImageView> footIconView_;
    std::shared_ptr<ui::ImageView> createIconView_;
    std::shared_ptr<ui::Label> prefixTextLabel_;
    std::shared_ptr<ui::Label> middleTextLabel_;
    std::shared_ptr<ui::Label> suffixTextLabel_;
};
