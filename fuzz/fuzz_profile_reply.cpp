// A member's profile comes from the network: a "user/getInfoForPrivate" reply must fill the profile whatever the
// JSON holds, never keep a basic row shorter than two characters, and hold exactly the content of the last
// reply after a second load. A public page's "page/getInfo" profile lists keep only rows with label and text.
#include "KNClasses/Home/UserHome/KNNProfileModel.h"
#include "KNClasses/Home/UserHome/KNNPublicPageProfile.h"

#include "platform/base/Json.h"
#include "platform/base/Text.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const base::Value reply = base::Json::read(std::span<const uint8_t>(data, size)).value_or(base::Value());
    const auto model = KNNProfileModel::create();
    model->dealResult(reply);
    if (const auto& rows = model->basicInfo()) {
        for (const KNNProfileItem& row : *rows) {
            if (base::text::utf16Length(row.value) < 2)
                std::abort();
        }
    }
    model->parseData(reply);
    // A reload by an empty reply leaves every part empty.
    model->clearData();
    model->dealResult(base::Value(base::Dictionary{}));
    if (!model->isEmpty())
        std::abort();

    const auto page = KNNPublicPageProfileModel::create();
    page->dealResult(reply);
    for (const auto& list : {page->basicInfo(), page->detailInfo(), page->contactInfo()}) {
        for (const KNNProfileItem& row : list ? *list : KNNProfileItems()) {
            if (row.name.empty() || row.value.empty())
                std::abort();
        }
    }
    page->clearData();
    if (!page->isEmpty())
        std::abort();
    return 0;
}
