/*
 * Builds the root record class on first use, with pk as its one stored property, and returns the
 * same instance on every call.
 */
#include "core/Persistence/KSPersistenceObject.h"

#include "platform/base/NoDestructor.h"

const KSPersistenceClass& KSPersistenceObject::recordClass() {
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass("KSPersistenceObject", nullptr, [] {
            return std::make_shared<KSPersistenceObject>();
        }).property("pk", &KSPersistenceObject::pk, &KSPersistenceObject::setPk));
    return *cls;
}
