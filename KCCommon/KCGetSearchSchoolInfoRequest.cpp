/*
 * Searches schools by name among the kinds the caller chooses. The public searches differ just in
 * the kind digits they pass to search(), which packs them with the name and sends the call.
 */
#include "KCCommon/KCGetSearchSchoolInfoRequest.h"

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "platform/base/Json.h"

KCGetSearchSchoolInfoRequest::KCGetSearchSchoolInfoRequest() {
    setAutoShowError(false);
}

void KCGetSearchSchoolInfoRequest::getSearchSchoolInfo(std::string_view name) {
    sequence_.check();
    search(name, "0123");
}

void KCGetSearchSchoolInfoRequest::getSearchUniversityInfo(std::string_view name) {
    sequence_.check();
    search(name, "0");
}

void KCGetSearchSchoolInfoRequest::getSearchSchoolInfo(std::string_view name, int32_t schoolTypeMask) {
    sequence_.check();
    search(name, schoolTypeForMask(schoolTypeMask));
}

std::string KCGetSearchSchoolInfoRequest::schoolTypeForMask(int32_t mask) {
    // Compared as a whole, not as a bit: 32 gives "5", but 33 falls through to the loop and gives
    // "0".
    if (mask == kFreshmanMask) {
        return "5";
    }
    std::string digits;
    // Bit n stands for digit n: the mask 10 is 2 + 8, bits 1 and 3, and gives "13".
    for (int kind = 0; kind <= 4; ++kind) {
        if (mask & (1 << kind)) {
            digits.push_back(static_cast<char>('0' + kind));
        }
    }
    return digits;
}

void KCGetSearchSchoolInfoRequest::search(std::string_view name, std::string_view schoolType) {
    sequence_.check();
    // The search terms travel as JSON text inside the single parameter "school", not as parameters
    // of their own.
    const base::Value school(base::Dictionary{
        {"school_name", base::Value(name)}, {"school_type", base::Value(schoolType)}, {"parse_type", base::Value(1)}});
    sendQuery(base::Dictionary{{"school", base::Value(base::Json::write(school))},
                               {"type", base::Value(4)},
                               {"uniq_id", base::Value(UIDeviceIdentifierAddition::macAddress())},
                               {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
              "user/searchInfo");
}
