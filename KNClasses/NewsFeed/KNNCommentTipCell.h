#pragma once
// The header rows of a comment list: the invitation to write the first comment (type 0), the comment count
// (type 1) or the row that loads earlier comments (type 2); the like form adds the like line above.
//
// Main thread only.

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <memory>
#include <string>

class KNNCommentTipCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kIdentifier = "TipCell";
    static constexpr std::string_view kLikeIdentifier = "TipCellLike";
    static constexpr std::string_view kInvitation = "还没有任何评论,赶紧抢个沙发吧!";
    static constexpr std::string_view kEarlier = "查看较早的评论...";

    static std::shared_ptr<KNNCommentTipCell> create(const std::string& identifier) {
        return std::make_shared<KNNCommentTipCell>(identifier);
    }
    explicit KNNCommentTipCell(const std::string& identifier);

    // The like line: "我觉得赞!", "我和%d个人觉得赞!" or "%d个人觉得赞!".
    static std::string likeText(int64_t likeCount, bool iLike);

    void setViewWithType(int32_t type, int64_t count);
    void setViewwithLikeCount(int64_t likeCount, bool iLike, int32_t type, int64_t commentCount);

    const ui::LabelPtr& tipLabel() const { return tipLabel_; }
    const ui::LabelPtr& likeLabel() const { return likeLabel_; }

private:
    void layoutTip(int32_t type, int64_t count, double top);

    ui::LabelPtr tipLabel_;
    ui::LabelPtr likeLabel_;
    ui::ImageViewPtr iconView_;
};
