/*
 * Shares a mini-site entry or post with the member's comment. The opener's "f_share" picks both
 * the request's method and the two keys copied from the opener's information. An over-limit text
 * or an unknown kind returns before anything is posted.
 */
#include "KNClasses/Floors/Publisher/KNPublishMinsiteViewController.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

#include <array>

KNPublishMinsiteViewController::KNPublishMinsiteViewController(const base::Value& info) {
    setCurrentPrgam(info.isDictionary() ? info.asDictionary() : base::Dictionary());
    bottombar()->setLocationButtonEnable(false);
    bottombar()->setPhotoButtonEnable(false);
    bottombar()->setAtButtonEnable(false);
}

void KNPublishMinsiteViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    askBeforeLeaving(!contentView()->text().empty() || photoimage());
}

void KNPublishMinsiteViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&,
                                                                           const base::Value*) {
    if (refuseOverLimit()) {
        return;
    }
    const std::string text = contentView()->text();
    // A missing "f_share" reads as 0 and is refused below like any other unknown kind.
    const int32_t kind = NSDictionaryKNAdditions::intForKey(base::Value(currentPrgam()), "f_share", 0);
    if (kind != 1 && kind != 2) {
        // Nothing could be sent: the member keeps the text rather than losing it to a closed screen.
        showCodeHUD(kNothingCode);
        return;
    }
    // Starting from the session parameters, not the opener's information, means that just the keys
    // copied below travel with the comment.
    base::Dictionary fields = sessionParams();
    fields.set("comment", base::Value(text));
    publishPost()->postState()->setTitle("分享小站");
    static constexpr std::array<const char*, 2> kEntryKeys{"site_id", "ugc_id"};
    static constexpr std::array<const char*, 2> kPostKeys{"owner", "share_id"};
    // An entry sends "site_id" and "ugc_id", a post sends "owner" and "share_id"; a key the opener
    // did not give is left out rather than sent empty.
    for (const char* key : kind == 1 ? kEntryKeys : kPostKeys) {
        if (currentPrgam().contains(key)) {
            fields.set(key, currentPrgam().find(key));
        }
    }
    publishPostWith(nullptr, fields, kind == 1 ? "site/entryShare" : "site/postShare");
    finishSend(text);
}
