#pragma once
// The companion of a record class that gives its table a version. When a file holds the table at a lower
// version than the class declares, the missing columns are added between the two hooks and the stored version
// is raised. The base is version 0 with hooks that do nothing.

#include <cstdint>

class KSPersistenceContext;

class KSPersistenceObjectVersion {
public:
    virtual ~KSPersistenceObjectVersion() = default;

    virtual int32_t versionCode() const { return 0; }
    // The hooks run on the registering thread, outside the database queue, and may use the context.
    virtual void beginUpgradeFromVersion(int32_t /*oldVersion*/, KSPersistenceContext& /*context*/) const {}
    virtual void endUpgradeFromVersion(int32_t /*oldVersion*/, KSPersistenceContext& /*context*/) const {}
};
