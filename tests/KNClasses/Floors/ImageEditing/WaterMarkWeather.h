#pragma once
// The watermark tests start and end without the weather and place the pager remembers between visits.

#include "KNClasses/Floors/ImageEditing/KNWaterMarkScrollView.h"
#include "KNClasses/Floors/ImageEditing/KNWeatherPaser.h"

#include "platform/base/UserDefaults.h"

inline void forgetWaterMarkWeather() {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(KNWeatherPaser::keyForLastCampWeatherItem);
    defaults.removeObjectForKey(KNWeatherPaser::keyForLastCampDate);
    defaults.removeObjectForKey(KNWaterMarkScrollView::keyForLoacationCache);
}
