#pragma once
// A blog post: its title in bold, then the beginning of its text; in the blog sub-page (cell type 1) the
// time line under the text. The comment summary and operation row follow, except for page posts (8906) and
// a member's private posts on the home page, whose title carries a lock instead. A tap on the title or the
// row opens the blog.
//
// Feed items arrive through setObject, a home page's blog posts (KNNUserHomeBlogFeedItemClass, or feed posts)
// through setUserHomeObject. Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedBodyCell.h"

class KNNUserHomeBlogFeedItemClass;

class KNNBlogNewsFeedCell : public KNNFeedBodyCell {
public:
    static constexpr std::string_view kClassName = "KNNBlogNewsFeedCell";
    static constexpr int32_t kPagePostType = 8906;
    static constexpr double kLockSide = 12;

    static std::shared_ptr<KNNBlogNewsFeedCell> create(const std::string& identifier);
    using KNNFeedBodyCell::KNNFeedBodyCell;

    // Both item classes; 6 for any other item.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    // Whether a home page post is private: its title carries the lock and it has no footer.
    static bool isPrivate(const KNNUserHomeBlogFeedItemClass& item);
    // Where the lock goes after a title laid out at (edge, titleTop); `wrapped` when it takes a line of its own.
    static gfx::Rect lockFrame(const KNNCustomRichText& title, double edge, double titleTop, bool* wrapped);

    void setObject(const KNNFeedItemPtr& item) override;
    void setUserHomeObject(const KNNFeedItemPtr& item) override;
    void cellDidSelected() override;
    void prepareForReuse() override;
    void changeSkinAction(KCResManager& manager) override;
    void blogTitleClickedAction() { report(KNNFeedActionCode::Blog); }

    const std::shared_ptr<KNNCustomRichLabel>& blogTitle() const { return blogTitle_; }
    const std::shared_ptr<KNNCustomRichLabel>& blogContent() const { return blogContent_; }
    const ui::ImageViewPtr& lockIcon() const { return lockIcon_; }
    const KNNFeedItemPtr& blogFeedItem() const { return blogFeedItem_; }

private:
    // Title and content from the title's top; returns the y below them and the lock's extra line.
    double layoutTexts(const std::shared_ptr<KNNCustomRichText>& title,
                       const std::shared_ptr<KNNCustomRichText>& content, double edge, double top,
                       std::string_view titleColourKey, bool locked);
    // In the blog sub-page the header's time line moves under the texts.
    double layoutTimeLine(double edge, double y);
    void styleTitle(std::string_view colourKey);

    std::shared_ptr<KNNCustomRichLabel> blogTitle_;
    std::shared_ptr<KNNCustomRichLabel> blogContent_;
    ui::ImageViewPtr lockIcon_;
    KNNFeedItemPtr blogFeedItem_;
};
