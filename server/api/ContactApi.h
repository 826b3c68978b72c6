#pragma once
// The address-book methods. An upload ("contact/getUpdatedList", "contact/getFriends4Unreg",
// "contact/incSync") carries `data`: Base64 of the client's scrambled, deflated JSON {"mobile_type",
// "contacts": [{"serial_number", "phones": [{"phone_number"}], ...}]}, decoded with the client's own routine;
// the members whose phone numbers the contacts hold come back in `updated_list` with the contact's
// `serial_number`, their heads and their home link (`profile_url`). Undecodable data is 40171, an upload
// without contacts 40172. "contact/getList" pages the caller's friends whose numbers the caller's last upload
// lacks (`contact_list`, `count`); "contact/getFriends" the members found by it who are no friends yet
// (`friends`, `count`); "contact/need2Synchronize" answers `result` 1 until the caller has uploaded, then 0,
// with a `date`.

#include "server/ApiRouter.h"

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <optional>
#include <string_view>

namespace server {

struct ContactApi {
    static constexpr int kBadData = 40171;
    // The upload's JSON; fails for data that is not Base64 of a scrambled zlib stream of a JSON object
    // (bounded), with the failing step's reason.
    static base::Result<base::Value> decodeUpload(std::string_view data);

    static void registerIn(ApiRouter& router);
};

} // namespace server
