#pragma once
// A photo list as an album page holds it, for opening the viewer over photo records.

#include "KNClasses/Photos/KNPhotoListModel.h"

#include "platform/base/Value.h"

#include <memory>

namespace photoviewertest {

inline std::shared_ptr<KNPhotoListModel> modelOf(const base::Array& photos) {
    auto model = KNPhotoListModel::create();
    for (const base::Value& photo : photos) {
        model->resultAry().push_back(std::make_shared<KNPhotoItem>(photo));
    }
    model->setTotal(static_cast<int32_t>(photos.size()));
    return model;
}

} // namespace photoviewertest
