#pragma once
// A database file in a fresh folder, with a look at it from outside the mapping.

#include "core/Persistence/KSDatabase.h"
#include "core/Persistence/KSPersistenceContext.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class PersistenceFixture : public testing::Test {
protected:
    std::string dbPath() const { return (dir / "user.db").string(); }
    std::shared_ptr<KSPersistenceContext> openContext() { return KSPersistenceContext::create(dbPath()); }

    // Statements on a separate connection, as another program would see the file.
    void exec(const std::string& sql, const std::vector<base::Value>& arguments = {}) {
        auto database = KSDatabase::open(dbPath());
        ASSERT_TRUE(database->executeUpdate(sql, arguments)) << sql << ": " << database->lastErrorMessage();
    }
    std::vector<base::Value> rows(const std::string& sql, const std::vector<base::Value>& arguments = {}) {
        auto database = KSDatabase::open(dbPath());
        std::vector<base::Value> result;
        KSResultSet set = database->executeQuery(sql, arguments);
        while (set.next()) {
            result.push_back(set.resultDictionary());
        }
        return result;
    }
    // Column name -> declared type.
    std::map<std::string, std::string> columns(const std::string& table) {
        std::map<std::string, std::string> result;
        for (const auto& row : rows("pragma table_info(" + table + ")")) {
            result[std::string(*row["name"].asString())] = std::string(*row["type"].asString());
        }
        return result;
    }

    testsupport::TempDir dir;
};
