#include "core/Persistence/KSPersistenceObject.h"

const KSPersistenceClass& KSPersistenceObject::recordClass() {
    static const KSPersistenceClass cls = KSPersistenceClass("KSPersistenceObject", nullptr, [] {
                                              return std::make_shared<KSPersistenceObject>();
                                          }).property("pk", &KSPersistenceObject::pk, &KSPersistenceObject::setPk);
    return cls;
}
