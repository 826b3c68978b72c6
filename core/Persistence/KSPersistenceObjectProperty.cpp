/*
 * Turns a class declaration into its table mapping. The constructor first collects the stored
 * properties along the superclass chain, then derives the update and insert text from that list,
 * so the pairs must be complete before either statement is built. Code that binds values relies on
 * the placeholder order fixed here.
 */
#include "core/Persistence/KSPersistenceObjectProperty.h"

#include "core/Persistence/KSPersistenceObjectMateInfo.h"
#include "core/Persistence/KSPersistenceUtil.h"
#include "platform/base/Text.h"

#include <algorithm>

// Members are initialised in their declared order, so className_ is ready when the table name is
// converted from it. mateInfoClass_ must be set before the body runs, because shouldDismissProp
// reads it while the pairs are built.
KSPersistenceObjectProperty::KSPersistenceObjectProperty(const KSPersistenceClass& persistenceClass)
    : persistenceClass_(&persistenceClass), mateInfoClass_(persistenceClass.mateInfoClass()),
      className_(persistenceClass.name()), tableName_(KSPersistenceUtil::convert2DatabaseNameFrom(className_)) {
    propColumnPairs_ = createPropColumnPairsWithClass(persistenceClass_);
    updateSql_ = createUpdateSql();
    insertSql_ = createInsertSql();
}

std::optional<std::string> KSPersistenceObjectProperty::columnType4PropType(KSPropertyType type) {
    switch (type) {
    case KSPropertyType::Bool:
    case KSPropertyType::Int8:
    case KSPropertyType::UInt8:
    case KSPropertyType::Int16:
    case KSPropertyType::UInt16:
    case KSPropertyType::Int32:
    case KSPropertyType::UInt32:
    case KSPropertyType::Int64:
    case KSPropertyType::UInt64:
        return "INTEGER";
    case KSPropertyType::Float:
    case KSPropertyType::Double:
        return "REAL";
    case KSPropertyType::String:
        return "TEXT";
    case KSPropertyType::Bytes:
        return "blob";
    // Object properties have no column type; shouldDismissProp drops them before a pair would ask
    // for one.
    case KSPropertyType::Object:
        break;
    }
    return std::nullopt;
}

bool KSPersistenceObjectProperty::shouldDismissProp(const KSPropertyDeclaration& property) const {
    if (property.type == KSPropertyType::Object || property.readOnly || property.transient) {
        return true;
    }
    if (mateInfoClass_) {
        // The mate info is that of the registered class, but the check also runs for inherited
        // properties, so a name listed there drops a superclass's column too.
        const auto transientProps = mateInfoClass_->transientProps();
        return std::find(transientProps.begin(), transientProps.end(), property.name) != transientProps.end();
    }
    return false;
}

std::vector<KSPObjectPropColumnPair>
KSPersistenceObjectProperty::createPropColumnPairsWithClass(const KSPersistenceClass* cls) const {
    if (cls == nullptr) {
        return {};
    }
    // The recursion reaches the root before it adds anything, so a class with a and b directly
    // under KSPersistenceObject gives pk, a, b.
    std::vector<KSPObjectPropColumnPair> pairs = createPropColumnPairsWithClass(cls->superclass());
    for (const KSPropertyDeclaration& property : cls->properties()) {
        if (!shouldDismissProp(property)) {
            pairs.emplace_back(property, KSPersistenceUtil::convert2DatabaseNameFrom(property.name),
                               columnType4PropType(property.type));
        }
    }
    return pairs;
}

std::string KSPersistenceObjectProperty::createUpdateSql() const {
    std::string sql = "UPDATE " + tableName_ + " set ";
    bool first = true;
    for (const KSPObjectPropColumnPair& pair : propColumnPairs_) {
        // pk picks the row in the WHERE and is bound last, so it is not among the columns being
        // set.
        if (pair.propName() == "pk") {
            continue;
        }
        if (!first) {
            sql += ",";
        }
        first = false;
        sql += pair.columnName() + " = ?";
    }
    return sql + " WHERE pk = ?";
}

std::string KSPersistenceObjectProperty::createInsertSql() const {
    std::string sql = "INSERT INTO " + tableName_ + "(pk";
    for (const KSPObjectPropColumnPair& pair : propColumnPairs_) {
        if (pair.propName() != "pk") {
            sql += "," + pair.columnName();
        }
    }
    sql += ") VALUES(? ";
    // Starts at 1 because the placeholder for pk is already written and pk is itself one of the
    // pairs: pk, a, b add two more.
    for (size_t i = 1; i < propColumnPairs_.size(); ++i) {
        sql += ",?";
    }
    return sql + ")";
}

std::string KSPersistenceObjectProperty::description() const {
    std::string pairs = "(";
    for (const KSPObjectPropColumnPair& pair : propColumnPairs_) {
        // A size above 1 means that a pair already follows the opening bracket, so a separator is
        // due.
        pairs += (pairs.size() > 1 ? ", " : "") + pair.description();
    }
    pairs += ")";
    return base::text::format("<KSPersistenceObjectProperty: %p>", static_cast<const void*>(this)) +
           ",persistanceClass:" + className_ + ",className:" + className_ + ",tableName:" + tableName_ +
           ",updateSql:" + updateSql_ + ",insertSql:" + insertSql_ + ",propColumnPairs:" + pairs;
}
