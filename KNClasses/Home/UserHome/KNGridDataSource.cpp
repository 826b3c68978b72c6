/*
 * Puts a sign-in check around the page model's load steps and turns a reply into a total and
 * entries. The entries themselves come from the subclass's dealResult, which can read mixed number
 * and text fields through entryText and entryNumber.
 */
#include "KNClasses/Home/UserHome/KNGridDataSource.h"

#include "KCCommon/KCMainUser.h"

#include <cstdlib>

bool KNGridDataSource::isSignedIn() {
    return KCMainUser::sharedInstance()->userId().has_value();
}

std::optional<std::string> KNGridDataSource::entryText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (value.isNumber()) {
        return std::to_string(*value.asInt64());
    }
    return std::nullopt;
}

// The text "15" and the number 15 both give 15. Text without leading digits gives 0, not nothing.
std::optional<int64_t> KNGridDataSource::entryNumber(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::strtoll(std::string(*text).c_str(), nullptr, 10);
    }
    return value.asInt64();
}

void KNGridDataSource::didStartLoad() {
    sequence_.check();
    if (isSignedIn()) {
        KNPageModel::didStartLoad();
    }
}

void KNGridDataSource::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    // Cleared before the sign-in check, so a dropped reply does not leave the model marked as
    // loading.
    setIsLoadding(false);
    if (!isSignedIn()) {
        return;
    }
    KNPageModel::didFinishLoad(reply);
    setResult(reply);
    if (!reply.isNull()) {
        setTotal(static_cast<int32_t>(reply["count"].asInt64().value_or(0)));
        dealResult(reply);
    }
    // Runs last, once the total and the entries are in place.
    KNModel::didFinishLoad(reply);
}

void KNGridDataSource::didFailLoadWithError(const KCError& error) {
    sequence_.check();
    setIsLoadding(false);
    if (isSignedIn()) {
        KNPageModel::didFailLoadWithError(error);
    }
}
