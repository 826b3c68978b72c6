#pragma once
// What the member chose in the watermark editor for one photo: the selected page of the pager and the page
// view itself with its edited words, the weather record every page shows (one shared object, so a place or a
// saying written by one page is seen by all), the pager's template family and a chosen place. The editor makes
// one per opening; the photo's edit record keeps it so that a reopening starts on the same page and words.
//
// A record of the editor's, read and changed on the main thread (it holds a view).

#include "KNClasses/Floors/ImageEditing/KNWaterMarkBasePageView.h"
#include "KNClasses/Floors/ImageEditing/KNWeatherItem.h"

#include <cstdint>
#include <memory>
#include <string>

class KNWaterMarkState {
public:
    // Copies the family, the weather record, the place and the page index; the page view stays this state's.
    void resetSelectState(const KNWaterMarkState& other) {
        type = other.type;
        weatherItem = other.weatherItem;
        selectedPoiId = other.selectedPoiId;
        selectedWaterMarkIndex = other.selectedWaterMarkIndex;
    }

    std::string selectedPoiId;
    std::shared_ptr<KNWeatherItem> weatherItem;
    int32_t type = 0;
    uint32_t selectedWaterMarkIndex = 0;
    std::shared_ptr<KNWaterMarkBasePageView> waterMarkBasePageView;
};
