#pragma once
// The base of every stored record. A record class derives from it (directly or through another record
// class), declares its stored properties once in a KSPersistenceClass returned by a static recordClass(),
// and overrides objectClass() to return that same class, so that the mapping finds the table of the exact
// class of any object it is given.

#include "core/Persistence/KSPersistenceClass.h"

#include <cstdint>
#include <string>

class KSPersistenceObject {
public:
    KSPersistenceObject() = default;
    virtual ~KSPersistenceObject() = default;
    KSPersistenceObject(const KSPersistenceObject&) = default;
    KSPersistenceObject& operator=(const KSPersistenceObject&) = default;

    // The row's primary key; below 1 while the record is not stored. Saving sets it, deleting resets it to 0.
    int32_t pk() const { return pk_; }
    void setPk(int32_t pk) { pk_ = pk; }

    static const KSPersistenceClass& recordClass();
    virtual const KSPersistenceClass& objectClass() const { return recordClass(); }
    const std::string& className() const { return objectClass().name(); }

private:
    int32_t pk_ = 0;
};
