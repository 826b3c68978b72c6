#pragma once
// A row of a new group's place list: a place (its icon lit when it is the chosen one, and its name), or a
// one-line row ("查看更多地点", the create row) with the create icon beside it, or a line of three parts whose
// middle is cut when the row is too narrow. Every picture comes from the skin; the parts are made on first use
// and let go on reuse. A create row has a background of its own.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>

class KNGroupPoiListViewCell : public ui::TableViewCell {
public:
    static constexpr double kNameX = 38;
    static constexpr double kIconX = 11;
    static constexpr double kNameHeight = 17;
    static constexpr double kCreateIconSide = 20;

    static std::shared_ptr<KNGroupPoiListViewCell> create(const std::string& reuseIdentifier);
    explicit KNGroupPoiListViewCell(const std::string& reuseIdentifier);

    // A null value changes nothing; a place without "poi_name" keeps the name label's text.
    void setWithPoiCellInfoDic(const base::Value& place);
    void addOtherNameLabel(std::string_view text, bool imageFlag);
    void addOtherNameLabel(std::string_view prefix, std::string_view middle, std::string_view suffix, bool imageFlag);
    void addIconView();

    // Made on first use.
    const std::shared_ptr<ui::ImageView>& isSelectIconView();
    const std::shared_ptr<ui::Label>& placeNameLabel();
    const std::shared_ptr<ui::Label>& reportTimesLabel();
    const std::shared_ptr<ui::ImageView>& footIconView();
    const std::shared_ptr<ui::ImageView>& createIconView();
    const std::shared_ptr<ui::Label>& otherNameLabel();
    const std::shared_ptr<ui::Label>& prefixTextLabel();
    const std::shared_ptr<ui::Label>& middleTextLabel();
    const std::shared_ptr<ui::Label>& suffixTextLabel();

    bool bIsSelected() const { return bIsSelected_; }
    void setBIsSelected(bool selected);
    bool createPoi() const { return createPoi_; }
    void setCreatePoi(bool create) { createPoi_ = create; }
    // The texts shown in the content view, "|" between them.
    std::string texts() const;
    // The skin key of the background now shown.
    const std::string& backgroundKey() const { return backgroundKey_; }

    void layoutSubviews() override;
    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool selected, bool animated) override;
    void prepareForReuse() override;

private:
    void emptyContent();
    void setBackgroundKey(std::string key);
    static std::shared_ptr<ui::Label> lineLabel();

    std::shared_ptr<ui::ImageView> isSelectIconView_;
    std::shared_ptr<ui::Label> placeNameLabel_;
    std::shared_ptr<ui::Label> reportTimesLabel_;
    std::shared_ptr<ui::ImageView> footIconView_;
    std::shared_ptr<ui::ImageView> createIconView_;
    std::shared_ptr<ui::Label> otherNameLabel_;
    std::shared_ptr<ui::Label> prefixTextLabel_;
    std::shared_ptr<ui::Label> middleTextLabel_;
    std::shared_ptr<ui::Label> suffixTextLabel_;
    bool bIsSelected_ = false;
    bool createPoi_ = false;
    std::string backgroundKey_;
};
