#pragma once
// The header of one section of the chat tab's friend list: the decorative strip, its title (a letter or a kind
// of list) and a small badge with how many rows it holds.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/Button.h"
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

    // The label as wide as the title; the badge 5 points after it, as wide as the count but never below 20.
    void setTitle(const std::string& title, const std::string& number);

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Button>& numberButton() const { return numberButton_; }

private:
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Button> numberButton_;
};
