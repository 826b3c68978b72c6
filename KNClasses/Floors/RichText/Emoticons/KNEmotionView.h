#pragma once
// The publishers' emoticon keyboard: 216 points high, one paged grid per emoticon set above a bar of set
// tabs (default 101, ali 102, jj 103). A tapped emoticon's code goes to the host that shows the keyboard.
// Pages are built on the first tap of their tab; while the keyboard is off screen a memory warning drops
// them, and the next sharedInstance() builds the default page again.
//
// Main thread only.

#include "KNClasses/Floors/RichText/Emoticons/KNEmotionContentView.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionLayoutData.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class KNEmotionView : public KNView, public KNEmotionInputHost {
public:
    static constexpr double kHeight = 216;
    static constexpr int kDefaultTag = 101;
    static constexpr int kAliTag = 102;
    static constexpr int kJjTag = 103;
    static constexpr int kAshmaTag = 104;
    static constexpr int kLuoxiaoheiTag = 105;
    static constexpr int kXiangpujunTag = 106;
    static constexpr int kXiaoyaojiTag = 107;
    static constexpr int kChatDefaultTag = 108;

    // The one keyboard; its pages are built again when a memory warning dropped them.
    static std::shared_ptr<KNEmotionView> sharedInstance();
    static void resetForTesting();

    KNEmotionView();

    // The host, not retained.
    void setParentController(std::weak_ptr<KNEmotionInputHost> host) { parentController_ = std::move(host); }
    std::weak_ptr<KNEmotionInputHost> parentController() const { return parentController_; }
    // Hands the code to the host.
    void addEmotionInText(const std::string& code) override;
    // Shows the tab's page (built on first use) and selects the tab.
    void changeEmotions(ui::Button& tab);
    // Shows the selected tab's page again, which restarts its animations.
    void judgeGifImageViewAnimation();
    void changeSkinAction(KCResManager& manager) override;
    void didReceiveMemoryWarning();

    void buildEmotionView();
    // The page of a tag (see the constants), built when missing; nullptr for another tag.
    std::shared_ptr<KNEmotionContentView> buildPage(int tag);
    std::shared_ptr<KNEmotionContentView> buildEmotionContentViewWithData(const KNEmotionLayoutData& layout,
                                                                          std::vector<KNEmotion> records, bool chat);

    // The page of a tag when it exists.
    std::shared_ptr<KNEmotionContentView> page(int tag) const;
    const std::vector<std::shared_ptr<KNEmotionContentView>>& emotionViewArray() const { return emotionViewArray_; }
    const std::vector<std::shared_ptr<ui::Button>>& emotionButtonArray() const { return emotionButtonArray_; }
    std::shared_ptr<ui::Button> tab(int tag) const;

private:
    std::shared_ptr<ui::Button> buildButtonWithFrame(const gfx::Rect& frame, const std::string& title, int tag);
    void styleTabBackgrounds(ui::Button& button) const;

    std::weak_ptr<KNEmotionInputHost> parentController_;
    std::map<int, std::shared_ptr<KNEmotionContentView>> pages_;
    std::vector<std::shared_ptr<KNEmotionContentView>> emotionViewArray_;
    std::vector<std::shared_ptr<ui::Button>> emotionButtonArray_;
    std::shared_ptr<ui::ImageView> splitLine_;
    base::ObserverToken memoryWarning_;
};
