#pragma once
// The members list's letter bars' listener as a callback the screen sets (held weakly by it). A call left
// without a callback does nothing.
//
// Main thread only.

#include "KNClasses/Floors/FriendsShared/KNFriendsSectionView.h"

#include <functional>

// A letter bar's title scrolls to its section; its extend button does nothing here.
class KNGroupMembersSectionListener final : public KNFriendsSectionDelegate {
public:
    std::function<void(KNFriendsSectionButton&)> onTitle;

    void sectionHeaderViewWithActionByExtendButton(KNFriendsSectionView&, KNFriendsSectionButton&) override {}
    void sectionHeaderViewWithActionByTitleButton(KNFriendsSectionView&, KNFriendsSectionButton& button) override {
        if (onTitle) {
            onTitle(button);
        }
    }
};
