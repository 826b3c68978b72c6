#pragma once
// The member tiles of a conversation's settings: one tile (a member's head picture and short name with a
// delete badge for members other than oneself, or the add tile, or the delete tile), and the grid that lays
// tiles out four to a row. Taps go to the tile's delegate; a tap on a head opens that member's home.
//
// Main thread only.

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>
#include <vector>

class KNMemberInfoViewDelegate {
public:
    virtual ~KNMemberInfoViewDelegate() = default;
    virtual void selectGroupChatContact() {}
    virtual void hideImageCloseBt(const KNChatMucMemberPtr& member) { (void)member; }
    virtual void deleteBtnClickAction() {}
};

class KNChatMemberInfoView : public ui::View {
public:
    enum Type : int32_t { kMemberTile = 100, kDeleteTile = 102, kAddTile = 103 };
    // Names of this many UTF-16 units or more are cut to their first three characters and "...".
    static constexpr size_t kShortNameLimit = 5;

    static std::shared_ptr<KNChatMemberInfoView> initWithPerson(KNChatMucMemberPtr person, int32_t type,
                                                                std::weak_ptr<KNMemberInfoViewDelegate> delegate);
    KNChatMemberInfoView();

    // Does nothing on a tile without a badge (one's own, the add and delete tiles).
    void setImageCloseHidden(bool hidden);
    // The name as the tile shows it.
    static std::string shortName(const std::string& name);

    const std::shared_ptr<ui::Label>& labelUserName() const { return labelUserName_; }
    const std::shared_ptr<ui::Button>& imageClose() const { return imageClose_; }
    const std::shared_ptr<ui::Button>& addBtn() const { return addBtn_; }
    const std::shared_ptr<ui::Button>& deleteBtn() const { return deleteBtn_; }
    const std::shared_ptr<ui::ImageView>& userHeadImageView() const { return userHeadImageView_; }
    const KNChatMucMemberPtr& person() const { return person_; }
    int32_t type() const { return type_; }

private:
    void build();
    void openHome();

    KNChatMucMemberPtr person_;
    int32_t type_ = kMemberTile;
    std::weak_ptr<KNMemberInfoViewDelegate> delegate_;
    std::shared_ptr<ui::Label> labelUserName_;
    std::shared_ptr<ui::Button> imageClose_;
    std::shared_ptr<ui::Button> addBtn_;
    std::shared_ptr<ui::Button> deleteBtn_;
    std::shared_ptr<ui::ImageView> userHeadImageView_;
};

class KNChatMembersView : public ui::View {
public:
    static constexpr int kColumns = 4;
    static constexpr double kTileWidth = 72;
    static constexpr double kTileHeight = 96;

    static std::shared_ptr<KNChatMembersView> initWithMembers(std::vector<std::shared_ptr<KNChatMemberInfoView>> tiles);
    // The grid's height for that many tiles, which the settings row that holds it takes too.
    static double heightForCount(size_t count);

    const std::vector<std::shared_ptr<KNChatMemberInfoView>>& itemArray() const { return itemArray_; }

private:
    std::vector<std::shared_ptr<KNChatMemberInfoView>> itemArray_;
};
