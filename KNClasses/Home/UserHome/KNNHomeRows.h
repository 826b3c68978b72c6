#pragma once
// The row of a home list model at an index, as the record type the model keeps; nothing past the end or for
// a row of another type.

#include "KNClasses/Floors/Lists/KNModel.h"

#include <cstddef>
#include <memory>

template <class Record> std::shared_ptr<Record> knnHomeRowAt(const KNModel::Rows& rows, size_t index) {
    if (index >= rows.size()) {
        return nullptr;
    }
    const auto* row = std::any_cast<std::shared_ptr<Record>>(&rows[index]);
    return row ? *row : nullptr;
}
