#pragma once
// What an address-book match does, shown before the upload: a picture, two paragraphs (the second on a rounded
// tinted box) and the bar with "搜索好友"; a visitor from the login guide gets the bar with the skip button too.
//
// Main thread only.

#include "KNClasses/Floors/FriendsShared/KNFriendsBottomViews.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/gfx/Image.h"

#include <memory>
#include <string_view>

class KNMatchDeclareView : public KNView {
public:
    static constexpr std::string_view kText1 = "点击搜索好友，帮你找到还不是凯沃好友\n的手机联系人，之后你可以选择是否将他\n们加为好友。";
    static constexpr std::string_view kText2 = "搜索好友会以加密形式上传和处理你的\n手机通讯录，这些资料可能被用来产生\n好友推荐提供给你和你的朋友参考。";
    static constexpr std::string_view kIcon = "matchDeclareIcon";

    static std::shared_ptr<KNMatchDeclareView> create(const gfx::Rect& frame);
    explicit KNMatchDeclareView(const gfx::Rect& frame);

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    // The visitor's bar: "搜索好友" and "跳过此步，随便看看".
    void resetBottomViewForUnReg();

    const std::shared_ptr<KNMatchDeclareBottomView>& bottomView() const { return bottomView_; }
    void setBottomView(std::shared_ptr<KNMatchDeclareBottomView> bottomView);

private:
    void build();

    std::shared_ptr<KNMatchDeclareBottomView> bottomView_;
    gfx::ImagePtr icon_;
};
