// Arbitrary bytes as a "photos/get" page reply, taken into the photo list twice (a page, then the next). Besides
// crashes it stops on broken promises: the list grows by exactly the photos the reply lists, its first page is
// never below 1 nor after its last, and every listed position answers a photo.
#include "KNClasses/Photos/KNPhotoListModel.h"

#include "platform/base/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool promise) {
    if (!promise)
        std::abort();
}

size_t listed(const base::Value& reply) {
    const base::Value& list = reply["photo_list"];
    size_t count = 0;
    for (const base::Value& photo : list.asArray()) {
        count += photo.isDictionary() ? 1 : 0;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto reply = base::Json::read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!reply) {
        return 0;
    }
    auto model = KNPhotoListModel::create();
    for (int round = 0; round < 2; ++round) {
        const size_t before = model->count();
        model->dealResult(*reply);
        check(model->count() == before + listed(*reply));
        check(model->minPageIndex() >= 1);
        check(model->maxPageIndex() >= model->minPageIndex());
        for (size_t i = 0; i < model->count(); ++i) {
            const auto photo = model->photoItemForIndex(i);
            check(photo != nullptr);
            (void)photo->caption().size();
        }
        check(model->photoItemForIndex(model->count()) == nullptr);
    }
    return 0;
}
