#include "KNClasses/Places/KNWaterMarkPlaceList.h"

#include "KNClasses/Places/KNPlacePicker.h"

std::shared_ptr<ui::ViewController>
KNWaterMarkPlaceList::placeList(const std::optional<base::Dictionary>& firstRow, const std::string& pid,
                                std::function<void(const base::Value& place)> chosen) {
    sequence_.check();
    auto list = KNPlacePicker::make();
    KNPlacePicker& picker = *KNPlacePicker::of(*list);
    if (firstRow) {
        picker.setFirstPoiItemDic(*firstRow);
    }
    picker.setPid(pid);
    picker.setDelegate(std::weak_ptr<KNPoiListDelegate>(shared_from_this()));
    chosen_ = std::move(chosen);
    return list;
}

void KNWaterMarkPlaceList::didSlectedPoiItem(const base::Value& place) {
    sequence_.check();
    // A choice leaves the list up until the editor closes it, and the list may answer again after.
    if (const auto chosen = chosen_) {
        if (place.isNull()) {
            chosen_ = nullptr;
        }
        chosen(place);
    }
}
