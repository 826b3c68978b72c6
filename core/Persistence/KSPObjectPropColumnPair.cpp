/*
 * Pairs a property declaration, held by pointer, with its own copy of the column's name and type.
 */
#include "core/Persistence/KSPObjectPropColumnPair.h"

#include "platform/base/Text.h"

// The declaration must outlive the pair and stay put: declaring further properties on a class can
// move those in its vector.
KSPObjectPropColumnPair::KSPObjectPropColumnPair(const KSPropertyDeclaration& property, std::string_view columnName,
                                                 std::optional<std::string> columnType)
    : property_(&property), columnType_(std::move(columnType)) {
    setColumnName(columnName);
}

void KSPObjectPropColumnPair::setColumnName(std::string_view columnName) {
    columnName_ = base::text::toLower(columnName);
}

std::string KSPObjectPropColumnPair::description() const {
    return base::text::format("<KSPObjectPropColumnPair: %p>", static_cast<const void*>(this)) +
           ",propName:" + propName() + ",propType:" + propType() + ",columnName:" + columnName_ +
           ",columnType:" + columnType_.value_or("(null)");
}
