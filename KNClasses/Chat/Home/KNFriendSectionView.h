#pragma once
// The header of one section of a friend list: its title (a letter or a kind of list) and how many rows it
// holds, on the list's section strip.
//
// Main thread only.

#include "KNClasses/Shell/Screens/KNView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>

class KNFriendSectionView : public KNView {
public:
    static constexpr double kHeight = 24;

    static std::shared_ptr<KNFriendSectionView> create(const gfx::Rect& frame) {
        return make<KNFriendSectionView>(frame);
    }
    explicit KNFriendSectionView(const gfx::Rect& frame);

    void setTitle(const std::string& title, const std::string& number);
    void changeSkinAction(KCResManager& manager) override;

    const std::shared_ptr<ui::Label>& titleLabel() const { return title_; }
    const std::shared_ptr<ui::Label>& numberLabel() const { return number_; }

private:
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> number_;
};
