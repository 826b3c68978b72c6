/*
 * Resolves what a record class takes from its superclasses and gives property types their names.
 * The companion lookups share one walk up the superclass chain, while the "with" methods write
 * this class's own slot and return the object so that declarations chain. Nothing is cached, so a
 * lookup sees the chain as it stands at the call.
 */
#include "core/Persistence/KSPersistenceClass.h"

#include "core/Persistence/KSPersistenceObjectMateInfo.h"
#include "core/Persistence/KSPersistenceObjectVersion.h"

std::string KSPropertyTypeName(KSPropertyType type) {
    switch (type) {
    case KSPropertyType::Bool:
        return "bool";
    case KSPropertyType::Int8:
        return "int8_t";
    case KSPropertyType::UInt8:
        return "uint8_t";
    case KSPropertyType::Int16:
        return "int16_t";
    case KSPropertyType::UInt16:
        return "uint16_t";
    case KSPropertyType::Int32:
        return "int32_t";
    case KSPropertyType::UInt32:
        return "uint32_t";
    case KSPropertyType::Int64:
        return "int64_t";
    case KSPropertyType::UInt64:
        return "uint64_t";
    case KSPropertyType::Float:
        return "float";
    case KSPropertyType::Double:
        return "double";
    case KSPropertyType::String:
        return "std::string";
    case KSPropertyType::Bytes:
        return "base::Bytes";
    case KSPropertyType::Object:
        // Leaves the switch for the return below it, which also covers a value outside the
        // enumerators.
        break;
    }
    return "object";
}

KSPersistenceClass::KSPersistenceClass(std::string name, const KSPersistenceClass* superclass, Factory factory)
    : name_(std::move(name)), superclass_(superclass), factory_(std::move(factory)) {}

// A slot counts as set when it tests true. If C derives from B and B from A, and only A has one, a
// lookup on C passes C and B and returns A's. With none set, the result is a null pointer or an
// empty function.
template <class M> M KSPersistenceClass::inherited(M KSPersistenceClass::*member) const {
    for (const KSPersistenceClass* cls = this; cls != nullptr; cls = cls->superclass_) {
        if (cls->*member) {
            return cls->*member;
        }
    }
    return M();
}

std::shared_ptr<const KSPersistenceObjectMateInfo> KSPersistenceClass::mateInfoClass() const {
    return inherited(&KSPersistenceClass::mateInfo_);
}

std::shared_ptr<const KSPersistenceObjectVersion> KSPersistenceClass::versionClass() const {
    return inherited(&KSPersistenceClass::version_);
}

KSPersistenceClass::DescriptorFactory KSPersistenceClass::customProperty() const {
    return inherited(&KSPersistenceClass::customProperty_);
}

// Passing null clears this class's own slot, so lookups go on to the superclass.
KSPersistenceClass& KSPersistenceClass::withMateInfo(std::shared_ptr<const KSPersistenceObjectMateInfo> mateInfo) {
    mateInfo_ = std::move(mateInfo);
    return *this;
}

KSPersistenceClass& KSPersistenceClass::withVersion(std::shared_ptr<const KSPersistenceObjectVersion> version) {
    version_ = std::move(version);
    return *this;
}

KSPersistenceClass& KSPersistenceClass::withCustomProperty(DescriptorFactory factory) {
    customProperty_ = std::move(factory);
    return *this;
}
