#pragma once
// One stored property of a record class and the column that holds it.

#include "core/Persistence/KSPersistenceClass.h"

#include <optional>
#include <string>
#include <string_view>

class KSPObjectPropColumnPair {
public:
    KSPObjectPropColumnPair(const KSPropertyDeclaration& property, std::string_view columnName,
                            std::optional<std::string> columnType);

    const std::string& propName() const { return property_->name; }
    const std::string& propType() const { return property_->typeName; }
    const std::string& columnName() const { return columnName_; }
    // Column names are kept in lower case, whatever the case given.
    void setColumnName(std::string_view columnName);
    // "INTEGER", "REAL", "TEXT" or "blob"; nothing for a type without a column.
    const std::optional<std::string>& columnType() const { return columnType_; }
    // The declaration, with the property's getter and setter.
    const KSPropertyDeclaration& property() const { return *property_; }

    std::string description() const;

private:
    const KSPropertyDeclaration* property_;
    std::string columnName_;
    std::optional<std::string> columnType_;
};
