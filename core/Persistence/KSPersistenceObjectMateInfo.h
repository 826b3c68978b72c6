#pragma once
// The companion of a record class that names its transient properties and its indices. A record class that
// needs either hands a subclass of this to its KSPersistenceClass (withMateInfo); the base names none.

#include <string>
#include <vector>

class KSPersistenceObjectMateInfo {
public:
    virtual ~KSPersistenceObjectMateInfo() = default;

    // Property names that get no column.
    virtual std::vector<std::string> transientProps() const { return {}; }
    // Indices, each a list of property names in column order.
    virtual std::vector<std::vector<std::string>> indices() const { return {}; }

    // An index over SQL expressions of columns, for queries that order by a computed value: without it
    // such a query sorts every row of the match. The index is named after the table and `name`.
    struct ExpressionIndex {
        std::string name;
        std::vector<std::string> expressions;
    };
    virtual std::vector<ExpressionIndex> expressionIndices() const { return {}; }
};
