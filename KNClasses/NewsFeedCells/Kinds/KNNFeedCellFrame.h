#pragma once
// The arithmetic every feed kind cell shares, in one place so that a cell's layout and its row height can
// never disagree: the body edge of each cell type, the place line under a body, the thumbnail address of a
// large photo, and the height of the comment summary and operation row at the foot of a cell.
//
// Pure class operations; main thread or any thread.

#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNNNewsFeedComment;
class KNNNewsFeedItemBase;
class KNNNewsFeedFooterParts;
class KNNNewsFeedPlace;

// Where the blocks of a place line go, relative to the cell.
struct KNNPlaceLineLayout {
    gfx::Rect labelFrame;
    gfx::Rect iconFrame;
    gfx::Rect buttonFrame;
    // Whether the icon went under the name because the last line had no room for it.
    bool iconWrapped = false;
    double height() const { return buttonFrame.height(); }
};

struct KNNFeedCellFrame {
    static constexpr double kHeaderBottom = 51;
    static constexpr double kHeadColumnEdge = 46;
    static constexpr double kBottomGap = 8;
    static constexpr double kSeparatorHeight = 1;
    static constexpr double kPlaceGap = 7;
    static constexpr double kPlaceIconSide = 12;
    static constexpr double kPlaceWrapExtra = 14;
    static constexpr double kOperationRowHeight = 25;
    static constexpr double kOperationRowGap = 9;
    static constexpr double kCommentSummaryGap = 5;
    static constexpr double kVoiceWidth = 124;
    static constexpr double kVoiceHeight = 36;
    static constexpr double kPlayCountOffset = 129;

    // 11 for a member's own lists (0), `typeOneEdge` for the blog sub-page (1), 46 beside the head image.
    static double bodyEdge(int32_t cellType, double typeOneEdge = 5);
    // The user-home fill: 11 for types 0 and 1, 52 otherwise.
    static double userHomeBodyEdge(int32_t cellType);
    // Cell width less the body edge and a 10-point margin.
    static double bodyWidth(double cellWidth, double edge) { return cellWidth - edge - 10; }

    // The place line starting at y: name, the location icon after its last line (or under it when the line is
    // full), and the tap area over both.
    static KNNPlaceLineLayout placeLine(const KNNCustomRichText* name, double edge, double cellWidth, double y);

    // The reduced copy of a photo of w x h pixels: "p/" and a size code before the file name.
    static std::string transformPhotoURLIfNeeded(float width, float height, std::string_view url);
    // The same, but an address that is already a reduced copy comes back unchanged.
    static std::string transformPhotoURLIfNeededGuarded(float width, float height, std::string_view url);

    // Whether the comment summary shows for these counts.
    static bool showsCommentSummary(const KNNNewsFeedFooterParts& parts, const KNNNewsFeedItemBase& item);
    // The comment summary (with its gap) and the operation row below the running y, as the row height counts
    // them: nothing for cell type 3.
    static double footerHeight(const KNNNewsFeedFooterParts& parts, const KNNNewsFeedItemBase& item, int32_t cellType,
                               double bodyWidth);
    // The same for items that carry only counts (a home page's records, collections): their summary has no
    // comment rows.
    static double footerHeight(int32_t commentsCount, const KNNNewsFeedItemBase& item, int32_t cellType);
    // The row height from y down: the place line of the parts, the comment summary and operation row when the
    // kind shows them, the bottom gap and the separator.
    // The place is the one the kind shows (nothing for kinds without a place line).
    static double rowHeightFrom(double y, const KNNNewsFeedPlace* place, const KNNNewsFeedFooterParts& parts,
                                const KNNNewsFeedItemBase& item, int32_t cellType, double cellWidth, double edge,
                                bool withFooter = true);
    // The separator and the bottom gap after the last block.
    static double closingHeight(int32_t cellType) { return kBottomGap + (cellType == 3 ? 0 : kSeparatorHeight); }
};
