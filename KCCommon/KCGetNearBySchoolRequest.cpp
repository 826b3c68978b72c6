/*
 * Asks for the schools near a position and turns the reply into a list for the delegate. The
 * constructor installs both callbacks, so a caller sets the delegate and calls getNearBySchool.
 * Reply and error meet in tellDelegate, the one place where the delegate is called.
 */
#include "KCCommon/KCGetNearBySchoolRequest.h"

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

KCGetNearBySchoolRequest::KCGetNearBySchoolRequest() {
    setAutoShowError(false);
    // The callbacks live in this request and run only while its call holds it.
    setOnCompletion([this](const base::Value& reply) { tellDelegate(schoolsOfReply(reply)); });
    // A failed call and a reply without a list look the same to the delegate: both give nothing.
    setOnError([this](const KCError&) { tellDelegate(std::nullopt); });
}

void KCGetNearBySchoolRequest::getNearBySchool(std::string_view lat, std::string_view lon) {
    sequence_.check();
    sendQuery(base::Dictionary{{"lat_gps", base::Value(lat)},
                               {"lon_gps", base::Value(lon)},
                               {"school_type", base::Value(kSchoolTypes)},
                               {"uniq_id", base::Value(UIDeviceIdentifierAddition::macAddress())},
                               {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
              "place/getNearBySchools");
}

std::optional<std::vector<KCSchoolBaseInfo>> KCGetNearBySchoolRequest::schoolsOfReply(const base::Value& reply) {
    // A "schools" that is no list counts as none: the guide then searches by name instead of offering an
    // empty pick.
    const base::Value& list = reply["schools"];
    if (!list.isArray()) {
        return std::nullopt;
    }
    std::vector<KCSchoolBaseInfo> schools;
    for (const base::Value& entry : list.asArray()) {
        const base::Value& id = entry["school_id"];
        const base::Value& name = entry["school_name"];
        // One incomplete entry does not spoil the reply; the others keep their order.
        if (id.isNull() || name.isNull()) {
            continue;
        }
        schools.emplace_back(NSObjectKNAdditions::description(id), NSObjectKNAdditions::description(name));
    }
    // Still a list when every entry was skipped: two entries without a name give an empty list,
    // not nothing.
    return schools;
}

void KCGetNearBySchoolRequest::tellDelegate(const std::optional<std::vector<KCSchoolBaseInfo>>& schools) {
    sequence_.check();
    if (auto delegate = delegate_.lock()) {
        delegate->onKCGetNearBySchoolRequestFinished(schools);
    }
}
