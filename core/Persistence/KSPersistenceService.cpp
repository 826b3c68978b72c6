/*
 * Stores records as rows and builds records from rows. Methods given a class or a record look up
 * its descriptor first and return false, zero or nothing when the class is not registered. Writes
 * bind the record's values through RowValues in the order the descriptor's statements expect;
 * reads go through query, which works out a RowMapping once and makes one object per row. Results
 * leave the database blocks through captured locals, which works because the caller waits until
 * the block has run.
 */
#include "core/Persistence/KSPersistenceService.h"

#include "core/Persistence/KSDatabase.h"
#include "core/Persistence/KSPersistenceSequence.h"

#include <limits>
#include <unordered_map>

namespace {

// NULL and missing values leave the property as the object was made.
void setIfPresent(KSPersistenceObject& object, const KSPObjectPropColumnPair& pair, const base::Value& value) {
    if (!value.isNull() && pair.property().setter) {
        pair.property().setter(object, value);
    }
}

// Which column of a result feeds which property, worked out once per query. Where a name repeats, the last
// column wins, as it would in the row's dictionary.
class RowMapping {
public:
    // Properties whose column is missing from the result get no entry and keep the value they were
    // made with, so a statement may select only some of the columns.
    RowMapping(const KSPersistenceObjectProperty& property, const KSResultSet& rows) : property_(property) {
        const auto& names = rows.columnNames();
        for (const KSPObjectPropColumnPair& pair : property.propColumnPairs()) {
            // Searching from the end makes the first hit the last column of that name: for the
            // columns pk, a, a the property a is fed from index 2.
            for (int i = static_cast<int>(names.size()) - 1; i >= 0; --i) {
                if (names[i] == pair.columnName()) {
                    columns_.emplace_back(&pair, i);
                    break;
                }
            }
        }
    }

    // Integer, real, text and blob columns go straight from the row into the properties that take them; every other
    // value as a Value, which converts it or leaves the property as made.
    std::shared_ptr<KSPersistenceObject> make(const KSResultSet& rows) const {
        auto object = property_.persistenceClass().create();
        for (const auto& [pair, index] : columns_) {
            const KSPropertyDeclaration& declaration = pair->property();
            const KSColumnValue column = rows.valueForColumnIndex(index);
            // In this switch, continue means that the column is dealt with, and break means that
            // the property has no direct setter for this kind of value, so the general conversion
            // below the switch takes over. An integer in a column whose property has only a
            // textSetter goes that way.
            switch (column.kind) {
            case KSColumnValue::Kind::Null:
                continue;
            case KSColumnValue::Kind::Integer:
                if (declaration.integerSetter) {
                    declaration.integerSetter(*object, column.number);
                    continue;
                }
                break;
            case KSColumnValue::Kind::Real:
                if (declaration.realSetter) {
                    declaration.realSetter(*object, column.realNumber);
                    continue;
                }
                break;
            case KSColumnValue::Kind::Text:
                if (declaration.textSetter) {
                    declaration.textSetter(*object, column.textView());
                    continue;
                }
                break;
            case KSColumnValue::Kind::Blob:
                if (declaration.bytesSetter) {
                    declaration.bytesSetter(*object, column.bytesView());
                    continue;
                }
                break;
            }
            setIfPresent(*object, *pair, rows.objectForColumnIndex(index));
        }
        return object;
    }

private:
    // The mapping refers to the descriptor and to its pairs without owning them, so it must not
    // outlive the descriptor.
    const KSPersistenceObjectProperty& property_;
    std::vector<std::pair<const KSPObjectPropColumnPair*, int>> columns_;
};

// The record's values for every column but pk, in column order, with room for the key in front or behind, bound
// where the record keeps them. A batch keeps the lists from row to row instead of allocating them for each.
class RowValues {
public:
    // The values point into the record or into held_, so they are good only until the next fill or
    // a change to the record; the statement has to run before either.
    void fill(const KSPersistenceObjectProperty& property, const KSPersistenceObject& record,
              std::optional<int32_t> leadingKey) {
        // Descriptors are told apart by address. The cached declarations belong to the descriptor
        // filled last, so it must stay alive while this object is reused; in a batch the list of
        // properties keeps it so.
        if (&property != property_) {
            property_ = &property;
            declarations_.clear();
            for (const KSPObjectPropColumnPair& pair : property.propColumnPairs()) {
                if (pair.propName() != "pk") {
                    declarations_.push_back(&pair.property());
                }
            }
        }
        // One place more than the values, for the key: with a and b that is three, whether the key
        // goes in front for an insert or is appended for an update.
        const size_t columns = declarations_.size() + 1;
        columns_.clear();
        columns_.reserve(columns);
        // Values of getters that return copies; never grown past the reserve, so the views into them hold.
        held_.clear();
        held_.reserve(columns);
        if (leadingKey) {
            // insertSql names pk first, so the key has to be the first value.
            columns_.push_back(KSColumnValue::integer(*leadingKey));
        }
        for (const KSPropertyDeclaration* declaration : declarations_) {
            if (declaration->viewer) {
                columns_.push_back(declaration->viewer(record));
            } else if (declaration->getter) {
                columns_.push_back(KSColumnValue::of(held_.emplace_back(declaration->getter(record))));
            } else {
                // A property that cannot be read still takes its place, or the values after it
                // would shift to the wrong placeholders.
                columns_.emplace_back();
            }
        }
    }
    void append(KSColumnValue value) { columns_.push_back(value); }
    std::span<const KSColumnValue> columns() const { return columns_; }

private:
    // The declarations of the columns but pk, of the table filled last: a batch is mostly of one table.
    const KSPersistenceObjectProperty* property_ = nullptr;
    std::vector<const KSPropertyDeclaration*> declarations_;
    std::vector<KSColumnValue> columns_;
    std::vector<base::Value> held_;
};

bool insertOnDatabase(KSDatabase& database, const KSPersistenceObjectProperty& property, KSPersistenceObject& record,
                      std::optional<int32_t> key, RowValues& values) {
    // The key is only the record's once its row is in: a record that failed stays unsaved.
    if (!key) {
        // No key could be allocated, so no row is written and the record keeps its pk.
        return false;
    }
    values.fill(property, record, *key);
    if (!database.executeUpdate(property.insertSql(), values.columns())) {
        return false;
    }
    record.setPk(*key);
    return true;
}

bool updateOnDatabase(KSDatabase& database, const KSPersistenceObjectProperty& property,
                      const KSPersistenceObject& record, RowValues& values) {
    values.fill(property, record, std::nullopt);
    // The last placeholder of updateSql is the one in WHERE pk = ?, so the key goes behind the
    // other values.
    values.append(KSColumnValue::integer(record.pk()));
    // An UPDATE that matches no row is no error in SQL, so the count of changed rows tells whether
    // the record's row was there. A record with pk 7 whose row has been deleted gives false and is
    // not inserted anew. SQLite counts matched rows even when the new values equal the old ones.
    return database.executeUpdate(property.updateSql(), values.columns()) && database.changes() > 0;
}

bool saveOnDatabase(KSDatabase& database, const KSPersistenceObjectProperty& property, KSPersistenceObject& record) {
    RowValues values;
    if (record.pk() < 1) {
        // The key is written back before the insert, so a failed insert leaves a gap: if 6 was
        // taken and its row was refused, the next record gets 7.
        return insertOnDatabase(database, property, record,
                                KSPersistenceSequence::makeNewSeq4Table(property.tableName(), database), values);
    }
    return updateOnDatabase(database, property, record, values);
}

std::string withCriteria(std::string sql, std::string_view criteria) {
    // The criteria become the tail of the statement as they stand, for example WHERE a = ? ORDER
    // BY b, and their placeholders are filled from the arguments in order. Empty criteria add only
    // a space.
    sql += ' ';
    sql += criteria;
    return sql;
}

// A limit that no result reaches, so query reads on to the last row.
constexpr size_t kAllRows = std::numeric_limits<size_t>::max();

} // namespace

KSPersistenceService::KSPersistenceService(std::shared_ptr<KSPersistenceContext> context)
    : context_(std::move(context)) {}

KSPersistenceService::~KSPersistenceService() = default;

bool KSPersistenceService::saveOrUpdateObject(KSPersistenceObject& record) {
    const auto property = context_->property4TableClass(record.objectClass());
    if (!property) {
        return false;
    }
    // Stays false when the context has no queue, because the block is then never run.
    bool saved = false;
    const auto save = [&](KSDatabase& database) { saved = saveOnDatabase(database, *property, record); };
    if (record.pk() < 1) {
        // The new key and the row are one commit: one sync of the log where two were.
        context_->executeInTransaction(save);
    } else {
        // A single UPDATE is atomic by itself and needs no transaction around it.
        context_->executeInDatabase(save);
    }
    return saved;
}

bool KSPersistenceService::saveObjectIf(KSPersistenceObject& record, const std::function<bool(KSDatabase&)>& check) {
    const auto property = context_->property4TableClass(record.objectClass());
    if (!property) {
        return false;
    }
    bool saved = false;
    // The check and the write share one exclusive transaction, so what the check read still holds
    // when the record is written. When the check says no, no key is taken. The transaction is
    // committed either way, so anything the check itself wrote stays.
    context_->executeInTransaction(
        [&](KSDatabase& database) { saved = check(database) && saveOnDatabase(database, *property, record); });
    return saved;
}

bool KSPersistenceService::saveOrUpdateObjects(std::span<KSPersistenceObject* const> records) {
    // Descriptors are looked up before the queue is entered: the context's lock is never taken on it.
    std::vector<std::shared_ptr<const KSPersistenceObjectProperty>> properties;
    properties.reserve(records.size());
    // The new records of a table take their keys in one step, consecutive in array order: the keys that one
    // step per record would give. Per table: how many, then the next key to hand out.
    std::unordered_map<const KSPersistenceObjectProperty*, std::pair<int32_t, std::optional<int32_t>>> keys;
    for (KSPersistenceObject* record : records) {
        // A null record or one of an unregistered class gets a null entry, which keeps both lists
        // aligned by index and later counts as not saved.
        properties.push_back(record != nullptr ? context_->property4TableClass(record->objectClass()) : nullptr);
        if (properties.back() && record->pk() < 1) {
            ++keys[properties.back().get()].first;
        }
    }
    // Without a queue the block never runs, so the answer must start as false. With a queue it
    // starts as true, which is also the result for an empty list.
    bool allSaved = context_->dbQueue() != nullptr;
    context_->executeInTransaction([&](KSDatabase& database) {
        RowValues values;
        for (auto& [property, range] : keys) {
            // One call reserves the keys for all new records of the table: with 5 as the last key
            // and a count of 3, the next key is 6 and the table's new records get 6, 7 and 8.
            range.second = KSPersistenceSequence::makeNewSeq4Table(property->tableName(), database, range.first);
        }
        for (size_t i = 0; i < records.size(); ++i) {
            const KSPersistenceObjectProperty* property = properties[i].get();
            bool saved = false;
            // pk is read again here, not remembered from the counting. A new record listed twice
            // is inserted the first time, which sets its pk, and updated the second time; the
            // extra key counted for it stays unused.
            if (property != nullptr && records[i]->pk() < 1) {
                std::optional<int32_t>& next = keys[property].second;
                saved = insertOnDatabase(database, *property, *records[i], next, values);
                // The key moves on even when the insert failed, so a refused record leaves a gap
                // and the others keep the keys they would have had. Without a reserved range it
                // stays empty, and every new record of that table fails.
                next = next ? std::optional<int32_t>(*next + 1) : std::nullopt;
            } else if (property != nullptr) {
                saved = updateOnDatabase(database, *property, *records[i], values);
            }
            // One failure makes the whole result false but does not stop the loop; the records
            // after it are still written and committed with the rest.
            allSaved = allSaved && saved;
        }
    });
    return allSaved;
}

bool KSPersistenceService::update(const std::string& sql, const Arguments& arguments) {
    bool done = false;
    // Unlike updateOnDatabase this does not ask for the number of changed rows, so true does not
    // say that a row was touched.
    context_->executeInDatabase([&](KSDatabase& database) { done = database.executeUpdate(sql, arguments); });
    return done;
}

KSPersistenceService::Objects KSPersistenceService::query(const KSPersistenceObjectProperty& property,
                                                          const std::string& sql, const Arguments& arguments,
                                                          size_t limit) {
    Objects objects;
    context_->executeInDatabase([&](KSDatabase& database) {
        KSResultSet rows = database.executeQuery(sql, arguments);
        // The mapping needs the column names of the running statement, so it is built after
        // executeQuery, once for all rows.
        const RowMapping mapping(property, rows);
        // The limit is tested before the next row is fetched, so a limit of 1 never steps to a
        // second row.
        while (objects.size() < limit && rows.next()) {
            objects.push_back(mapping.make(rows));
        }
    });
    return objects;
}

int64_t KSPersistenceService::firstColumn(const std::string& sql, const Arguments& arguments, bool sumOfAllRows) {
    int64_t result = 0;
    context_->executeInDatabase([&](KSDatabase& database) {
        KSResultSet rows = database.executeQuery(sql, arguments);
        while (rows.next()) {
            // With sumOfAllRows the first column is added up over the rows, so 2, 0 and 5 give 7;
            // otherwise only the first row counts. No rows give 0.
            result += rows.longForColumnIndex(0);
            if (!sumOfAllRows) {
                break;
            }
        }
    });
    return result;
}

bool KSPersistenceService::deleteObject(KSPersistenceObject& record) {
    const bool deleted = deleteObjectByPk(record.pk(), record.objectClass());
    // Cleared only after the delete has used the key. A later save then treats the record as new
    // and inserts it under another key.
    record.setPk(0);
    return deleted;
}

bool KSPersistenceService::deleteObjectByPk(int32_t pk, const KSPersistenceClass& cls) {
    const auto property = context_->property4TableClass(cls);
    // SQL has no placeholders for table names, so the name is joined into the text while the key
    // is bound. A null descriptor ends the expression before any SQL is built.
    return property && update("DELETE FROM " + property->tableName() + " WHERE pk = ?", {base::Value(pk)});
}

bool KSPersistenceService::deleteObjectsByByClass(const KSPersistenceClass& cls, std::string_view criteria,
                                                  const Arguments& arguments) {
    const auto property = context_->property4TableClass(cls);
    // With empty criteria this is a plain DELETE that clears the table, just as deleteAllObject
    // does.
    return property && update(withCriteria("DELETE FROM " + property->tableName(), criteria), arguments);
}

bool KSPersistenceService::deleteAllObject(const KSPersistenceClass& cls) {
    const auto property = context_->property4TableClass(cls);
    return property && update("DELETE FROM " + property->tableName(), {});
}

int32_t KSPersistenceService::countOfObject(const KSPersistenceClass& cls) {
    const auto property = context_->property4TableClass(cls);
    // An aggregate without GROUP BY yields exactly one row, so reading the first row is enough.
    return property ? static_cast<int32_t>(firstColumn("SELECT count(pk) FROM " + property->tableName(), {}, false))
                    : 0;
}

int32_t KSPersistenceService::countOfObject(const KSPersistenceClass& cls, std::string_view criteria,
                                            const Arguments& arguments) {
    const auto property = context_->property4TableClass(cls);
    // Only the first row is read, so criteria with a GROUP BY would give the count of the first
    // group alone.
    return property ? static_cast<int32_t>(firstColumn(
                          withCriteria("SELECT count(pk) FROM " + property->tableName(), criteria), arguments, false))
                    : 0;
}

int64_t KSPersistenceService::getUnreadMessageCount(const KSPersistenceClass& cls, std::string_view criteria,
                                                    const Arguments& arguments) {
    const auto property = context_->property4TableClass(cls);
    // The rows are added up in firstColumn and not by SQL, so a LIMIT in the criteria restricts
    // which rows are summed. The table must have an unread_message_count column.
    return property ? firstColumn(withCriteria("select unread_message_count from " + property->tableName(), criteria),
                                  arguments, true)
                    : 0;
}

std::shared_ptr<KSPersistenceObject> KSPersistenceService::findObjectByPk(int32_t pk, const KSPersistenceClass& cls) {
    const auto property = context_->property4TableClass(cls);
    if (!property) {
        return nullptr;
    }
    auto objects = query(*property, "SELECT * FROM " + property->tableName() + " WHERE pk=?", {base::Value(pk)}, 1);
    // Null stands both for a missing row and, above, for a class that is not registered.
    return objects.empty() ? nullptr : objects.front();
}

std::shared_ptr<KSPersistenceObject> KSPersistenceService::findFirstObjectByClass(const KSPersistenceClass& cls,
                                                                                  std::string_view criteria,
                                                                                  const Arguments& arguments) {
    const auto property = context_->property4TableClass(cls);
    if (!property) {
        return nullptr;
    }
    // The limit stops the reading and is not part of the SQL, so an ORDER BY in the criteria
    // decides which row comes first.
    auto objects = query(*property, withCriteria("SELECT * FROM " + property->tableName(), criteria), arguments, 1);
    return objects.empty() ? nullptr : objects.front();
}

KSPersistenceService::Objects KSPersistenceService::findObjectsByClass(const KSPersistenceClass& cls,
                                                                       std::string_view criteria,
                                                                       const Arguments& arguments) {
    const auto property = context_->property4TableClass(cls);
    if (!property) {
        return {};
    }
    return query(*property, withCriteria("SELECT * FROM " + property->tableName(), criteria), arguments, kAllRows);
}

KSPersistenceService::Objects KSPersistenceService::allObjectsOfClass(const KSPersistenceClass& cls) {
    const auto property = context_->property4TableClass(cls);
    if (!property) {
        return {};
    }
    // There is no ORDER BY, so callers must not rely on the order of the objects.
    return query(*property, "SELECT * FROM " + property->tableName(), {}, kAllRows);
}

KSPersistenceService::Objects KSPersistenceService::getSessionLastRecordFromJointTable(
    const KSPersistenceClass& sessionClass, const KSPersistenceClass& globalChatClass, std::string_view userid) {
    const auto session = context_->property4TableClass(sessionClass);
    const auto history = context_->property4TableClass(globalChatClass);
    if (!session || !history) {
        return {};
    }
    // Ta is the session table and Tb the chat history, joined on both user ids, so a session
    // without messages is left out. The inner select keeps the message with the greatest
    // time_stamp of the pair: of 10, 20 and 15 it is 20. Sessions come back with the latest
    // message first.
    const std::string sql =
        "select Ta.userid, Ta.target_userid, Ta.unread_message_count, Tb.is_send, Tb.message, Tb.time_stamp, "
        "Tb.user_name, Tb.target_user_name from " +
        session->tableName() + " as Ta join " + history->tableName() +
        " as Tb on Ta.userid = Tb.userid and Ta.target_userid = Tb.target_userid"
        " where Tb.time_stamp = (select max(Tc.time_stamp) from global_chat_history as Tc where Tc.userid = "
        "Ta.userid and Tc.target_userid = Ta.target_userid) and Ta.userid = ? order by Tb.time_stamp desc";
    // The rows become session objects, so a history column is kept only if the session class
    // stores a property under that column name. pk is not selected and stays as made; saving such
    // an object would insert a new row instead of updating the session.
    return query(*session, sql, {base::Value(userid)}, kAllRows);
}

std::shared_ptr<KSPersistenceObject>
KSPersistenceService::instanceOfClassFromProp(const KSPersistenceObjectProperty* property,
                                              const base::Value& tableRowInfo) {
    if (property == nullptr || !tableRowInfo.isDictionary()) {
        return nullptr;
    }
    auto object = property->persistenceClass().create();
    for (const KSPObjectPropColumnPair& pair : property->propColumnPairs()) {
        // The dictionary is keyed by column name, not by property name. This path uses the general
        // setter and does not touch the database.
        setIfPresent(*object, pair, tableRowInfo.find(pair.columnName()));
    }
    return object;
}
