/*
 * Asks the server about a name together with a device identifier; the application secret is set
 * first, because the query is signed with it.
 */
#include "KCCommon/KCValidateNameRequest.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/KCConfig.h"

void KCValidateNameRequest::validateName(std::string_view name) {
    sequence_.check();
    setSecretKey(KCConfig::globalConfig()->appSecretKey());
    sendQuery(base::Dictionary{{"name", base::Value(name)},
                               {"uniq_id", base::Value(UIDeviceIdentifierAddition::macAddress())}},
              "register/validateName");
}
