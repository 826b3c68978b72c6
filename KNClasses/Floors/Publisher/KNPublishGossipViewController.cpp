/*
 * Posts the typed message through "gossip/postGossip". The constructor keeps a copy of the
 * opener's information and sets up the bottom bar. A send then takes that information as its
 * parameters, adds the session key, the whisper flag and the text, and passes them to the
 * inherited publishPostWith() and finishSend(). A refused send returns before either call, so
 * nothing is posted.
 */
#include "KNClasses/Floors/Publisher/KNPublishGossipViewController.h"

#include "platform/base/Text.h"

KNPublishGossipViewController::KNPublishGossipViewController(const base::Value& info) {
    setCurrentPrgam(info.isDictionary() ? info.asDictionary() : base::Dictionary());
    bottombar()->setPhotoButtonEnable(false);
    bottombar()->setAtButtonEnable(false);
    bottombar()->setLocationButtonEnable(false);
    // The bar is built with its check box hidden and disabled, so the whisper choice needs both
    // calls: this one shows the box at the next layout, the next one lets it take taps.
    bottombar()->setCheckBoxViewEnable(true);
    bottombar()->enableCheckButton(true);
    if (!currentPrgam().contains("friend_name")) {
        currentPrgam().set("friend_name", base::Value(kUnknownOwner));
    }
}

void KNPublishGossipViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    askBeforeLeaving(!contentView()->text().empty());
}

void KNPublishGossipViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&,
                                                                          const base::Value*) {
    const std::string text = contentView()->text();
    if (refuseOverLimit()) {
        return;
    }
    // Line breaks alone count as nothing: "\n\n" is empty once they are removed, while a single
    // space still goes out.
    if (bottombar()->currentCount() == 0 || base::text::replaceAll(text, "\n", "").empty()) {
        showCodeHUD(kNothingCode);
        return;
    }
    base::Dictionary fields = currentPrgam();
    fields.set("session_key", sessionParams().find("session_key"));
    if (bottombar()->getCheckState()) {
        fields.set("isWhisper", base::Value(int64_t{1}));
    }
    // For the text "hi", the owner "Li" gives "给Li留言 hi"; an empty owner or "留言板" gives "留言 hi".
    const std::string owner(getValueBykey("friend_name", true).asString().value_or(""));
    publishPost()->postState()->setTitle(owner.empty() || owner == kBoardName ? "留言 " + text
                                                                              : "给" + owner + "留言 " + text);
    fields.set("content", base::Value(text));
    publishPostWith(nullptr, fields, "gossip/postGossip");
    finishSend(text);
}
