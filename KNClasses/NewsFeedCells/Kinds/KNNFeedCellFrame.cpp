/*
 * Computes positions, heights and photo addresses for feed cells from plain values, without
 * touching a view. The row height is a running sum: rowHeightFrom starts at the y a kind's body
 * reached and adds the place line, the footer and the closing gap. Layout code can call the same
 * placeLine, so a change there moves both the drawn blocks and the measured row. The photo address
 * functions stand apart from that sum.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCellFrame.h"

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCommentList.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedImageRules.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include <algorithm>
#include <cmath>

double KNNFeedCellFrame::bodyEdge(int32_t cellType, double typeOneEdge) {
    switch (cellType) {
    case 0:
        return 11;
    case 1:
        return typeOneEdge;
    default:
        return kHeadColumnEdge;
    }
}

double KNNFeedCellFrame::userHomeBodyEdge(int32_t cellType) {
    return cellType <= 1 ? 11 : 52;
}

KNNPlaceLineLayout KNNFeedCellFrame::placeLine(const KNNCustomRichText* name, double edge, double cellWidth, double y) {
    KNNPlaceLineLayout layout;
    const double available = std::trunc(cellWidth - edge - 10);
    const double top = y + kPlaceGap;
    const double width = name ? name->width() : 0;
    const double height = name ? name->height() : 0;
    const gfx::Point lastLine = name ? name->lastLineTopRight() : gfx::Point{};
    layout.labelFrame = {edge, top, width, height};
    // One test on whole points, so the row height and the layout wrap the icon alike.
    const double iconX = std::trunc(edge + lastLine.x + 3);
    // In a 320-point cell with edge 46, available is 264. A last line ending at x 100 puts the
    // icon at 149, and 149 - 46 + 12 = 115 fits beside it. One ending at 255 puts it at 304, and
    // 270 does not fit, so the icon wraps.
    double buttonWidth = 0;
    double buttonHeight = 0;
    if (iconX - edge + kPlaceIconSide <= available) {
        layout.iconFrame = {iconX, std::trunc(top + lastLine.y + 2), kPlaceIconSide, kPlaceIconSide};
        buttonWidth = std::trunc(width + 15);
        buttonHeight = std::trunc(height);
    } else {
        layout.iconWrapped = true;
        // The 2-point gap and the 12-point icon make up the 14 of kPlaceWrapExtra, by which the
        // tap area grows; change the three together.
        layout.iconFrame = {edge, std::trunc(top + height + 2), kPlaceIconSide, kPlaceIconSide};
        buttonWidth = std::trunc(width);
        buttonHeight = std::trunc(height) + kPlaceWrapExtra;
    }
    layout.buttonFrame = {edge, top, std::min(buttonWidth, available), buttonHeight};
    return layout;
}

namespace {

std::string KNNFeedCellFrameSizeCode(float width, float height) {
    const float shorter = std::min(width, height);
    const float longer = std::max(width, height);
    const float ratio = longer / shorter;
    // 600 x 400 has ratio 1.5 and stops here, as does 0 x 0, whose ratio is NaN. 400 x 40 has
    // ratio 10 but a side under 45, so it takes the next case. 1000 x 200 reaches the last line
    // and gets the wide code, 200 x 1000 the tall one.
    if (std::isnan(ratio) || ratio < 10.0f / 3.0f) {
        return "m2w300h300";
    }
    if (shorter < 45) {
        return "m3w300h300";
    }
    return height <= width ? "m3w300h90" : "m3w90h300";
}

} // namespace

std::string KNNFeedCellFrame::transformPhotoURLIfNeeded(float width, float height, std::string_view url) {
    const size_t slash = url.rfind('/');
    if (slash == std::string_view::npos) {
        return std::string(url);
    }
    // For 600 x 400, "a/b.jpg" becomes "a/p/m2w300h300q70lt_b.jpg". An address without a slash was
    // returned unchanged above.
    return std::string(url.substr(0, slash)) + "/p/" + KNNFeedCellFrameSizeCode(width, height) + "q70lt_" +
           std::string(url.substr(slash + 1));
}

std::string KNNFeedCellFrame::transformPhotoURLIfNeededGuarded(float width, float height, std::string_view url) {
    return KNNNewsFeedImageRules::isCompressedUrl(url) ? std::string(url)
                                                       : transformPhotoURLIfNeeded(width, height, url);
}

bool KNNFeedCellFrame::showsCommentSummary(const KNNNewsFeedFooterParts& parts, const KNNNewsFeedItemBase& item) {
    return (parts.comments() && !parts.comments()->empty()) || item.like_count() > 0 || parts.commentsCount() > 0;
}

namespace {

// An empty summary brings no gap of its own: 0 gives 9 + 25 = 34, while a summary of 40 gives 34 +
// 40 + 5 = 79.
double KNNFeedCellFrameFooterWith(int32_t summary) {
    return KNNFeedCellFrame::kOperationRowGap + KNNFeedCellFrame::kOperationRowHeight +
           (summary > 0 ? summary + KNNFeedCellFrame::kCommentSummaryGap : 0);
}

} // namespace

double KNNFeedCellFrame::footerHeight(const KNNNewsFeedFooterParts& parts, const KNNNewsFeedItemBase& item,
                                      int32_t cellType, double bodyWidth) {
    if (cellType == 3) {
        return 0;
    }
    return KNNFeedCellFrameFooterWith(
        KNNNewsFeedCommentList::cellHeightWithData(parts.comments().value_or(KNNFeedComments{}), item.like_count(),
                                                   parts.commentsCount(), static_cast<int32_t>(bodyWidth)));
}

double KNNFeedCellFrame::footerHeight(int32_t commentsCount, const KNNNewsFeedItemBase& item, int32_t cellType) {
    if (cellType == 3) {
        return 0;
    }
    return KNNFeedCellFrameFooterWith(
        KNNNewsFeedCommentList::cellHeightWithCommentCount(commentsCount, item.like_count()));
}

double KNNFeedCellFrame::rowHeightFrom(double y, const KNNNewsFeedPlace* place, const KNNNewsFeedFooterParts& parts,
                                       const KNNNewsFeedItemBase& item, int32_t cellType, double cellWidth, double edge,
                                       bool withFooter) {
    // The gap counts only together with a name, so a place without one adds nothing. From y 100
    // with no place and an empty summary, the row ends at 100 + 34 + 9 = 143; in cell type 3 it
    // ends at 108, having neither footer nor separator.
    if (place && place->name()) {
        y += kPlaceGap + placeLine(place->name().get(), edge, cellWidth, y).height();
    }
    if (withFooter) {
        y += footerHeight(parts, item, cellType, bodyWidth(cellWidth, edge));
    }
    return y + closingHeight(cellType);
}
