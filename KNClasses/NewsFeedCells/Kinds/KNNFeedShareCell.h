#pragma once
// What the share cells draw alike above the shared object's own blocks: the sharer's comment at the body
// edge, the source title line with the owner's name (tappable, reported through the base's name handler),
// and the thin share line left of the shared object. Layout and row height take their sizes from the same
// functions.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedBodyCell.h"

#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTitleControl.h"

#include "platform/gfx/Font.h"

#include <utility>

class KNNNewsFeedShareParts;
class KNNNewsSharePhotoAttacheMent;

class KNNFeedShareCell : public KNNFeedBodyCell {
public:
    static constexpr double kCommentGap = 7;
    static constexpr double kSourceTitleGap = 4;
    static constexpr double kShareLineWidth = 0.5;

    using KNNFeedBodyCell::KNNFeedBodyCell;

    // The shared source's left edge: the body edge plus the share inset.
    static double sourceEdge(double edge);
    // The top of the shared source: below the sharer's comment and its gap, or 51.
    static double sourceTop(const KNNCustomRichText* sharerComment);
    // The owner's name as the title line measures it; zero for no name.
    static gfx::Size sourceNameSize(const std::string& name, const gfx::Font& font);
    // The title line and its gap; 0 without a name.
    static double sourceTitleHeight(const std::string& name, const gfx::Font& font);
    // The row height of a share whose shared source ends at y.
    static float shareRowHeight(double y, const KNNNewsFeedFooterParts& parts, const KNNNewsFeedItemBase& item,
                                ui::TableView* table, int32_t cellType);
    // The bold name of the shared object's owner.
    static gfx::Font ownerNameFont();
    // The shares' body edge: 11 in a member's own lists and blog sub-page, beside the head otherwise.
    static double shareEdge(int32_t cellType) { return KNNFeedCellFrame::bodyEdge(cellType, 11); }

    // Favourites entries keep the base cell's header-only row until their own fill exists.
    static std::optional<float> favouritesHeight(const KNNFeedItemPtr& item);
    void setUserHomeObject(const KNNFeedItemPtr& item) override;

    // A tap on the row, outside any link, opens what was shared.
    void cellDidSelected() override;
    void prepareForReuse() override;

    const std::shared_ptr<KNNCustomRichLabel>& commentFromSharePerson() const { return commentFromSharePerson_; }
    const std::shared_ptr<KNNTitleControl>& sourceTitleCtl() const { return sourceTitleCtl_; }
    const ui::ViewPtr& shareLineView() const { return shareLineView_; }

protected:
    // The sharer's comment at (edge, 51); returns the top of the shared source.
    double layoutSharerComment(const std::shared_ptr<KNNCustomRichText>& text, double edge, bool copyEnabled);
    // The owner's name line at (sourceEdge, y); returns the y below it.
    double layoutSourceTitle(const std::string& name, int64_t ownerId, double edge, double y, const gfx::Font& font);
    // The head every share starts with: the sharer's comment, then the owner's name line; returns the
    // source's top and the y below the name.
    std::pair<double, double> layoutShareHead(const std::shared_ptr<KNNCustomRichText>& comment,
                                              const std::string& name, int64_t ownerId, double edge,
                                              const gfx::Font& font);
    // The sharer's comment and the owner's name of a shared photo (its owner on every fill); returns the
    // source's top and the y below the name.
    std::pair<double, double> layoutPhotoShareHead(const KNNNewsFeedShareParts& share,
                                                   const KNNNewsSharePhotoAttacheMent* photo, double edge);
    // The share line from the source top down to y.
    void layoutShareLine(double edge, double top, double y);
    // After the shared source: the share line from `top` to y, the client line in the header, the comment
    // summary, the operation row and the separator.
    void finishShare(const KNNNewsFeedFooterParts& parts, double edge, double top, double y);
    // What a tap on the row or on the shared object's title reports.
    virtual KNNFeedActionCode rowAction() const = 0;
    // The shared object's title at (x, y), a tap on it reporting the row's action; returns the y below it
    // and its gap.
    double layoutTappableTitle(const std::shared_ptr<KNNCustomRichLabel>& label, const KNNCustomRichText& text,
                               double x, double y);
    // A rich label of the shared source, made once with the cell as delegate.
    std::shared_ptr<KNNCustomRichLabel> makeSourceLabel(std::string_view colourKey, bool copyEnabled);
    void clearPressedLook() override;

private:
    std::shared_ptr<KNNCustomRichLabel> commentFromSharePerson_;
    std::shared_ptr<KNNTitleControl> sourceTitleCtl_;
    ui::ViewPtr shareLineView_;
    std::weak_ptr<KNNCustomRichLabel> tappableTitle_;
};
