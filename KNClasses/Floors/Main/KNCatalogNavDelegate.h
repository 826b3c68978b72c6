#pragma once
// Opens what a chosen menu entry stands for: a row (KNCatalogItem) or an overflow row (its KNCatalogSection).
//
// Main thread only.

#include "KNClasses/Floors/Main/KNCatalogBaseItem.h"

#include <memory>

class KNCatalogViewController;

class KNCatalogNavDelegate {
public:
    virtual ~KNCatalogNavDelegate() = default;
    virtual void navigateWithKNCatalogViewController(KNCatalogViewController& screen,
                                                     const std::shared_ptr<KNCatalogBaseItem>& item) = 0;
};
