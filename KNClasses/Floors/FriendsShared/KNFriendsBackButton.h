#pragma once
// The back arrow of the address-book screens, which must abandon their upload before going back.
//
// Main thread only.

#include <functional>

class KNNavigationBar;

namespace KNFriendsScreenParts {

// The bar's back button (its skin's arrow) runs `action` instead of the navigation's own going back.
void ownBackButton(KNNavigationBar& bar, std::function<void()> action);

} // namespace KNFriendsScreenParts
