/*
 * Sends two kinds of row action to the server: switching a special focus on or off, and asking a
 * person to become a friend. The focus change checks the stored limit first, then reports through
 * callbacks that hold the message view weakly. The friend request goes through a request object
 * owned by the caller and is recorded in the statistics right after it is handed over.
 */
#include "KNClasses/Friends/KNSpecialFocusChange.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCFriendsRequests.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KNNAddFriendRequest.h"
#include "KLBaseLibs/KLUtility.h"

namespace {

// The code the server refuses a special focus with once the list is full. Over the limit the client shows that
// code's message itself and sends nothing.
constexpr int32_t kFocusListFullCode = 20505;

} // namespace

std::shared_ptr<KCGeneralRequestAssistant>
KNSpecialFocusChange::change(int64_t uid, bool isFocus, const ui::ViewPtr& messageView, std::function<void()> changed) {
    // isFocus is the state before the change: true drops the focus, false adds it. Dropping is let
    // through even with a full list, since it makes room.
    if (!isFocus && KCDataPersistenceAssistant::isFoucsFriendOverLimit()) {
        const auto full = KCError::errorWithCode(kFocusListFullCode, std::nullopt);
        KVAlertView::alertViewWith(
            std::string("提示"), full.titleForError(), [] {}, [] {})
            ->show();
        return nullptr;
    }
    auto request = KCGeneralRequestAssistant::requestAssistant();
    const std::weak_ptr<ui::View> weakView = messageView;
    request->setOnCompletion([isFocus, weakView, changed = std::move(changed)](const base::Value&) {
        // The stored list follows the server's, so that the limit counts the new one.
        auto refetch = std::make_shared<KCFocusFriendsListRequest>();
        refetch->sendFocusFriendsResuest();
        // Runs even when the message view has gone; just the brief notice depends on that view.
        if (changed) {
            changed();
        }
        if (const auto shown = weakView.lock()) {
            KLUtility::showSimpleAlertView(isFocus ? "取消特别关注成功" : "添加特别关注成功", shown);
        }
    });
    // A failure shows the server's error title and leaves `changed` uncalled, so the caller's
    // state stays as it was.
    request->setOnError([weakView](const KCError& error) {
        if (const auto shown = weakView.lock()) {
            KLUtility::showSimpleAlertView(error.titleForError(), shown);
        }
    });
    request->sendQuery(base::Dictionary{{"uid", base::Value(uid)},
                                        {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
                       isFocus ? "friends/delFocusFriend" : "friends/addFocusFriend");
    return request;
}

// `uid` goes to the server in the form it came in, while the statistics take the number from the
// item. An empty name is left out of the request.
void KNRowFriendRequest::send(KNNAddFriendRequest& request, base::Value uid, const KCFriendItem& item) {
    base::Dictionary params{{"uid", std::move(uid)}};
    if (!item.userName.empty()) {
        params.set("user_name", base::Value(item.userName));
    }
    request.sendFriendRequest(base::Value(std::move(params)));
    KNStatistician::sharedStatistican()->addRecordFlushingImmediately("addFriend", base::Array{base::Value("8")},
                                                                      std::to_string(item.uid));
}
