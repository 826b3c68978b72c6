// The people lists that come from the network beside the friends lists: the people the member may know
// ("friends/recommend", paged), the friends missing from the address book ("contact/getList") and the contacts
// without an account ("contact/getFriends" with "friend_type_switch" 2, paged), and the members an address-book
// match found (its reply, or "contact/getFriends", whose pages add to what is held). Any JSON must
// give one record per object entry, never a negative total, and a next page only below the total.
#include "KNClasses/Friends/KNFriendsForFindModel.h"
#include "KNClasses/Friends/KNRecommendFriendsModel.h"
#include "KNClasses/Friends/KNRmdFriendsForInviteController.h"
#include "KNClasses/Friends/KNSyncInsertViewController.h"

#include "platform/base/Json.h"

#include <cstdlib>
#include <span>

namespace {

size_t objectsIn(const base::Value& list) {
    size_t objects = 0;
    for (const auto& entry : list.asArray())
        objects += entry.isDictionary() ? 1 : 0;
    return objects;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const base::Value reply = base::Json::read(std::span<const uint8_t>(data, size)).value_or(base::Value());

    const auto mayKnow = KNRecommendFriendsModel::create();
    mayKnow->didFinishLoad(reply);
    if (mayKnow->people().size() != objectsIn(reply.find("friends")) || mayKnow->total() < 0)
        std::abort();
    if (mayKnow->hasMore() != (static_cast<int64_t>(mayKnow->people().size()) < mayKnow->total()))
        std::abort();

    const auto invite = std::make_shared<KNFindPeopleForInviteModel>();
    invite->didFinishLoad(reply);
    if (invite->contacts().size() != objectsIn(reply.find("friend_list")) || invite->total() < 0)
        std::abort();
    if (invite->hasMore() != (static_cast<int64_t>(invite->contacts().size()) < invite->total()))
        std::abort();

    // Twice: a second page adds to the first.
    const auto found = std::make_shared<KNFriendsForFindModel>();
    found->didFinishLoad(reply);
    found->didFinishLoad(reply);
    if (found->people().size() != 2 * objectsIn(reply.find("friend_list")) || found->total() < 0)
        std::abort();
    if (found->hasMore() != (static_cast<int64_t>(found->people().size()) < found->total()))
        std::abort();
    for (const auto& person : found->people())
        (void)person->heightForCell();

    const auto missing = std::make_shared<KNSyncResultModel>();
    missing->didFinishLoad(reply);
    if (missing->items().size() != objectsIn(reply.find("contact_list")) || missing->total() < 0)
        std::abort();
    for (const auto& item : missing->items())
        (void)item->card.fullName();
    return 0;
}
