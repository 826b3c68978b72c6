/*
 * Sends a click on merchant content as a single request to a tracking address. One path starts
 * from a promotion record and the key of its link, builds the address and sends it at once. The
 * other builds the address early and sends it when the user confirms. Both meet in the same scheme
 * check before a request is made.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNCheckInStatic.h"

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

KNNCheckInStatic& KNNCheckInStatic::sharedInstance() {
    // Holds nothing from one report to the next but its sequence: a fresh one answers whichever asks first.
    static base::NoDestructor<KNNCheckInStatic> reporter{base::PassKey<KNNCheckInStatic>()};
    // The reporter object outlives a reset; only its tie to a sequence is dropped.
    static const base::ResetRegistry::Registration reset("KNNCheckInStatic", [] { reporter->sequence_.detach(); });
    return *reporter;
}

void KNNCheckInStatic::checkInCharging(std::string_view address) {
    sequence_.check();
    if (!address.starts_with("http://") && !address.starts_with("https://")) {
        base::log(base::LogLevel::Warning, "check-in charging failed!");
        return;
    }
    KCBaseRequest::create()->sendCPCLogRequest(address);
}

std::optional<std::string> KNNCheckInStatic::trackingAddress(const base::Value& para, std::string_view link,
                                                             int32_t actionType, int32_t nc) {
    return KNNNewsFeedCell::checkInTrackingAddress(para, link, actionType, nc);
}

void KNNCheckInStatic::reportClick(const base::Value& para, std::string_view linkKey, int32_t actionType, int32_t nc) {
    sequence_.check();
    const auto link = para.find(linkKey).asString();
    if (!link || link->empty()) {
        return;
    }
    // Without a tracking base there is no address, and the click passes unreported.
    if (auto address = trackingAddress(para, *link, actionType, nc)) {
        checkInCharging(*address);
    }
}
