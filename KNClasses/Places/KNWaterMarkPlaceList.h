#pragma once
// The watermark editor's place list: the place picker with the editor's city as its first row and the place
// chosen last time marked. Installed by the places module as the editor's KNWaterMarkEditPlaces.
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNWaterMarkEditHosts.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>

class KNWaterMarkPlaceList final : public KNWaterMarkEditPlaces,
                                   public KNPoiListDelegate,
                                   public std::enable_shared_from_this<KNWaterMarkPlaceList> {
public:
    std::shared_ptr<ui::ViewController> placeList(const std::optional<base::Dictionary>& firstRow,
                                                  const std::string& pid,
                                                  std::function<void(const base::Value& place)> chosen) override;
    void didSlectedPoiItem(const base::Value& place) override;

private:
    std::function<void(const base::Value&)> chosen_;
    base::SequenceChecker sequence_;
};
