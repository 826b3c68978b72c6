#pragma once
// The strip of buttons a collapsed comment bar shows under a feed detail, a photo, a blog or a hybrid page:
// like, comment, the like-and-comment count, and (styles other than 0) share and more. It owns the like
// toggle of the shown object: the flag and count change at once, the like icon bounces, one like request is
// sent (a new toggle cancels the previous one), and the delegate hears the button type. Every other button
// only reports its type.
//
// Styles: 0 normal, 1 translucent (icons only, photo viewers), others normal with share and more; the dark
// flag gives the photo viewers' colours.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/KNLikeRequest.h"
#include "KNClasses/NewsFeed/KNLikeObject.h"

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <cstdint>
#include <memory>
#include <string>

enum class KNCommentToolBarButtonType : int32_t { Like = 1, Comment = 2, Count = 3, Share = 4, More = 5 };

class KNCommentToolBarButton : public ui::Button {
public:
    explicit KNCommentToolBarButton(KNCommentToolBarButtonType type) : type_(type) {}
    KNCommentToolBarButtonType toolBarButtonType() const { return type_; }

private:
    KNCommentToolBarButtonType type_;
};

class KNCommentToolBar;

class KNCommentToolBarDelegate {
public:
    virtual ~KNCommentToolBarDelegate() = default;
    virtual void rncommentToolBar(KNCommentToolBar& toolBar, KNCommentToolBarButtonType buttonType) = 0;
};

class KNCommentToolBar : public KNView {
public:
    static constexpr double kCountButtonWidth = 78;
    static constexpr double kCountButtonMaxWidth = 100;

    static std::shared_ptr<KNCommentToolBar> create(const gfx::Rect& frame,
                                                    std::shared_ptr<KNLikeObject> likeObject = nullptr);
    static std::shared_ptr<KNCommentToolBar> withLikeDic(const gfx::Rect& frame, const base::Value& likeDic) {
        return create(frame, KNLikeObject::create(likeDic));
    }
    explicit KNCommentToolBar(const gfx::Rect& frame);

    void setToolBarStyle(int32_t style);
    int32_t toolBarStyle() const { return toolBarStyle_; }
    void setIsBlackStyle(bool black);
    bool isBlackStyle() const { return isBlackStyle_; }
    void setShowCommentAndLikeCount(bool show);
    bool showCommentAndLikeCount() const { return showCommentAndLikeCount_; }
    void setCommentCount(uint32_t count);
    uint32_t commentCount() const { return commentCount_; }

    // The toggle of a tap on the like button.
    void likeButtonAction() { clickLikeButton(); }
    void clickLikeButton();
    void buttonAction(const KNCommentToolBarButton& button);
    void updateCommentCountButton();

    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;

    // --- The style's values
    bool isTranslucentStyle() const { return toolBarStyle_ == 1; }
    gfx::Color buttonLabelColor() const;
    double buttonLittleWidth() const { return isTranslucentStyle() ? 45 : 70; }
    double buttonHeight() const { return isTranslucentStyle() ? 50 : 27; }

    // --- Parts
    const std::shared_ptr<KNLikeObject>& likeObject() const { return likeObject_; }
    void setLikeObject(std::shared_ptr<KNLikeObject> likeObject) { likeObject_ = std::move(likeObject); }
    std::shared_ptr<KNCommentToolBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KNCommentToolBarDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<KNLikeRequest>& likeRequest() const { return likeRequest_; }
    const std::shared_ptr<KNCommentToolBarButton>& likeButton() const { return likeButton_; }
    const std::shared_ptr<KNCommentToolBarButton>& commentButton() const { return commentButton_; }
    const std::shared_ptr<KNCommentToolBarButton>& commentCountButton() const { return commentCountButton_; }
    const std::shared_ptr<KNCommentToolBarButton>& shareButton() const { return shareButton_; }
    const std::shared_ptr<KNCommentToolBarButton>& moreButton() const { return moreButton_; }
    const ui::ImageViewPtr& lineView() const { return lineView_; }
    const ui::ImageViewPtr& bgImageView() const { return bgImageView_; }

private:
    std::shared_ptr<KNCommentToolBarButton> makeButton(KNCommentToolBarButtonType type, double width);
    void configButton(KNCommentToolBarButton& button);
    std::string imageName(std::string_view translucent, std::string_view dark, std::string_view normal) const;
    double gap() const { return isTranslucentStyle() ? 0 : 22; }
    double buttonTop() const { return isTranslucentStyle() ? 0 : (isBlackStyle_ ? 8.5 : 12.5); }

    ui::ImageViewPtr lineView_;
    std::shared_ptr<KNCommentToolBarButton> shareButton_;
    std::shared_ptr<KNCommentToolBarButton> moreButton_;
    ui::ImageViewPtr bgImageView_;
    std::shared_ptr<KNCommentToolBarButton> commentCountButton_;
    uint32_t commentCount_ = 0;
    std::weak_ptr<KNCommentToolBarDelegate> delegate_;
    std::shared_ptr<KNCommentToolBarButton> commentButton_;
    bool showCommentAndLikeCount_ = false;
    bool isBlackStyle_ = false;
    std::shared_ptr<KNLikeRequest> likeRequest_;
    std::shared_ptr<KNCommentToolBarButton> likeButton_;
    std::shared_ptr<KNLikeObject> likeObject_;
    int32_t toolBarStyle_ = 0;
};
