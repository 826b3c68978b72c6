#pragma once
// The smaller variant of the page-turn view: no arrow, a white spinner from the middle of the view.

#include "KNClasses/Floors/Components/Table/KVNextPageFooterView.h"

#include <memory>

class KVMiniNextPageFooterView : public KVNextPageFooterView {
public:
    static std::shared_ptr<KVMiniNextPageFooterView> create(const gfx::Rect& frame) {
        return make<KVMiniNextPageFooterView>(frame);
    }
    explicit KVMiniNextPageFooterView(const gfx::Rect& frame);
};
