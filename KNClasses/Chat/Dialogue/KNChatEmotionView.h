#pragma once
// The emoticon panel that the chat input bar shows in the keyboard's place: five tabs (the default small
// emoticons, typed into the text, and four cartoon sets, sent at once), each a set of horizontal pages with
// page dots; the default pages end in a delete key, the tab row in a send key. One panel for the process, moved
// into whichever bar shows it; it reports taps to its delegate and knows nothing of messages.
//
// Main thread.

#include "KNClasses/Floors/RichText/Emoticons/KNEmotionContentView.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class KNChatEmotionView;

class KNChatEmotionViewDelegate {
public:
    virtual ~KNChatEmotionViewDelegate() = default;
    virtual void addEmotionInText(const std::string& code) = 0;
    virtual void sendButtonTouchUp() {}
    virtual void deleteButtonTouchUp() {}
};

// One set's pages; with the delete key, the last cell of every page is the key.
class KNChatEmotionContentView : public KNEmotionContentView {
public:
    static std::shared_ptr<KNChatEmotionContentView>
    create(const KNEmotionLayoutData& layout, std::vector<KNEmotion> dataSource, double height, bool useDeleteButton);
    KNChatEmotionContentView(const KNEmotionLayoutData& layout, std::vector<KNEmotion> dataSource, double height,
                             bool useDeleteButton);

    uint32_t itemCountPerPage() const { return itemCountPerPage_; }
    bool useDeleteButton() const { return useDeleteButton_; }
    void setDelete(std::function<void()> onDelete) { onDelete_ = std::move(onDelete); }
    // The delete key of each page.
    const std::vector<ui::ButtonPtr>& deleteButtons() const { return deleteButtons_; }
    // The code buttons, in set order.
    const std::vector<ui::ButtonPtr>& emotionButtons() const { return emotionButtons_; }

    void initSubviews() override;
    void loadScrollView() override;

private:
    uint32_t itemCountPerPage_ = 0;
    bool useDeleteButton_ = false;
    std::function<void()> onDelete_;
    std::vector<ui::ButtonPtr> deleteButtons_;
    std::vector<ui::ButtonPtr> emotionButtons_;
};

class KNChatEmotionView : public KNView, public KNEmotionInputHost {
public:
    static constexpr double kHeight = 216;
    static constexpr double kTabRowHeight = 40;
    static constexpr double kPagesHeight = 176;
    enum Tab : int { kAshma = 104, kLuoxiaohei = 105, kXiangpujun = 106, kXiaoyaoji = 107, kDefault = 108 };

    static std::shared_ptr<KNChatEmotionView> sharedInstance();
    static void resetForTesting();
    explicit KNChatEmotionView(const gfx::Rect& frame);

    void setDelegate(std::weak_ptr<KNChatEmotionViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void setSendingEnabled(bool enabled);
    void changeEmotions(int tag);
    // Shows the selected tab's pages again.
    void judgeGifImageViewAnimation();
    void changeSkin();

    const std::vector<ui::ButtonPtr>& emotionButtonArray() const { return emotionButtonArray_; }
    const ui::ButtonPtr& sendButton() const { return sendButton_; }
    // The pages of a tab, built on first use; nullptr for a tag that names no set.
    std::shared_ptr<KNChatEmotionContentView> pagesForTab(int tag);
    // The visible pages, or nullptr.
    std::shared_ptr<KNChatEmotionContentView> visiblePages() const;

    void addEmotionInText(const std::string& code) override;

private:
    void buildContents();
    void memoryWarning();
    std::shared_ptr<KNChatEmotionViewDelegate> delegate() const { return delegate_.lock(); }

    std::weak_ptr<KNChatEmotionViewDelegate> delegate_;
    std::vector<ui::ButtonPtr> emotionButtonArray_;
    std::map<int, std::shared_ptr<KNChatEmotionContentView>> pages_;
    ui::ViewPtr tabRow_;
    ui::ButtonPtr sendButton_;
    base::ObserverToken memoryWarning_;
};
