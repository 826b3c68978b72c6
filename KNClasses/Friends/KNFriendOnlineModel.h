#pragma once
// People found on the server by a search text (an id, a name or its pinyin): "friends/search", 10 a page, each
// person as a friend row in reply order. A new search empties the rows first; more pages add to them until
// the server's total is reached.
//
// Main thread only.

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/Lists/KNModel.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KNFriendOnlineModel final : public KNModel {
public:
    static constexpr std::string_view kMethod = "friends/search";
    static constexpr int32_t kSearchPageSize = 10;

    static std::shared_ptr<KNFriendOnlineModel> initWithSearch(std::string searchName);
    KNFriendOnlineModel();

    const std::string& searchName() const { return searchName_; }
    // Also the `name` the server is asked with.
    void setSearchName(std::string searchName);
    const std::vector<std::shared_ptr<KNFriendsTableItem>>& friendData() const { return friendData_; }
    // The person rows, as the screen marks them sent.
    std::vector<std::shared_ptr<KNFriendsTableItem>>& friendData() { return friendData_; }

    // Without more: a new search, the rows emptied first.
    void loadForFindPeople(bool more);

    // Without touching the base's loading flag.
    void didStartLoad() override;
    void didFinishLoad(const base::Value& reply) override;
    void didFailLoadWithError(const KCError& error) override;
    void didCancelLoad() override;

private:
    std::string searchName_;
    std::vector<std::shared_ptr<KNFriendsTableItem>> friendData_;
    base::SequenceChecker sequence_;
};
