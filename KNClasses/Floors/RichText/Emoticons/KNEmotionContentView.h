#pragma once
// One emoticon set's paged grid for the emoticon keyboards: a horizontally paged scroll view with a button
// over each emoticon's animated picture, page dots, animation of the visible page only, and (where the
// keyboard installs it) a long-press bubble that plays the pressed emoticon. A tap hands the emoticon's code
// to the host.
//
// Main thread only.

#include "KNClasses/Floors/RichText/Emoticons/KNEmotion.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionLayoutData.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <string>
#include <vector>

class KNPageControl;

// What receives the code of a tapped emoticon: the keyboard, and the input bars that host it.
class KNEmotionInputHost {
public:
    virtual ~KNEmotionInputHost() = default;
    virtual void addEmotionInText(const std::string& code) = 0;
};

class KNEmotionContentView : public KNView, public ui::ScrollViewDelegate {
public:
    // The grid is counted on a page of this size, whatever the page's height.
    static constexpr double kPageWidth = 320;
    static constexpr double kPageHeight = 188;
    static constexpr int kLineTag = 10001;
    static constexpr int kBackdropTag = 100;

    // A page of 320 points by the height, built at once.
    static std::shared_ptr<KNEmotionContentView> create(const KNEmotionLayoutData& layout,
                                                        std::vector<KNEmotion> dataSource, double height = kPageHeight);
    KNEmotionContentView(const KNEmotionLayoutData& layout, std::vector<KNEmotion> dataSource, double height);
    ~KNEmotionContentView() override;

    virtual void initSubviews();
    virtual void loadScrollView();
    void sendTextToParentView(ui::Button& button);
    void setHidden(bool hidden) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    // Only the pictures of the visible page play, and only while the page is shown.
    virtual void judgeGifImageViewAnimation();
    void changeSkinAction(KCResManager& manager) override;

    // --- Long-press preview (grids of two rows a page)
    void addLongPressRecognizer();
    void longPressAction(ui::LongPressGestureRecognizer& recognizer);
    void hideGifPlay();
    // Places the bubble for the column and row and gives it the matching background.
    gfx::Rect getRectByXIndex(int32_t column, int32_t row);

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<KNPageControl>& pageControl() const { return pageControl_; }
    std::weak_ptr<KNEmotionInputHost> parentView() const { return parentView_; }
    void setParentView(std::weak_ptr<KNEmotionInputHost> host) { parentView_ = std::move(host); }
    const KNEmotionLayoutData& emotionLayoutData() const { return emotionLayoutData_; }
    const std::vector<KNEmotion>& dataSource() const { return dataSource_; }
    uint32_t numberOfPages() const { return numberOfPages_; }
    int32_t currentShowIndex() const { return currentShowIndex_; }
    bool hasLongPressRecognizer() const { return hasLongPressRecognizer_; }
    const std::shared_ptr<ui::ImageView>& gifImageView() const { return gifImageView_; }
    // Which bubble background the last preview used.
    const gfx::ImagePtr& playBgLeft() const { return playBgLeft_; }
    const gfx::ImagePtr& playBgMid() const { return playBgMid_; }
    const gfx::ImagePtr& playBgRight() const { return playBgRight_; }

protected:
    void applySkin();

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<KNPageControl> pageControl_;
    std::weak_ptr<KNEmotionInputHost> parentView_;
    KNEmotionLayoutData emotionLayoutData_;
    uint32_t numberOfPages_ = 0;
    std::vector<KNEmotion> dataSource_;
    int32_t currentShowIndex_ = -1;
    bool hasLongPressRecognizer_ = false;
    gfx::ImagePtr playBgRight_;
    gfx::ImagePtr playBgMid_;
    gfx::ImagePtr playBgLeft_;
    std::shared_ptr<ui::ImageView> gifImageView_;
};
