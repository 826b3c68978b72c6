#pragma once
// Saves, deletes, counts and finds records of the classes registered with one context. Every operation runs
// synchronously as one database call on the context's file (saveOrUpdateObjects as one transaction) and may
// be called from any thread; a record object must not be saved from two threads at once.
//
// Criteria are SQL clauses written by the calling service and put after the table name as they stand, such as
// " where target_user_id = ? order by time_stamp desc limit 20", with lower-case column names as the mapping
// names them. Values always go in as arguments bound to the "?" placeholders, never pasted into the text.
//
// A record of a class that was not registered with the context is neither written nor read. Failed
// statements are not reported beyond the results: finds come back empty, counts 0, saves false.

#include "core/Persistence/KSPersistenceClass.h"
#include "core/Persistence/KSPersistenceContext.h"
#include "core/Persistence/KSPersistenceObject.h"
#include "core/Persistence/KSPersistenceObjectProperty.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class KSPersistenceService {
public:
    using Arguments = std::vector<base::Value>;
    using Objects = std::vector<std::shared_ptr<KSPersistenceObject>>;

    explicit KSPersistenceService(std::shared_ptr<KSPersistenceContext> context);
    virtual ~KSPersistenceService();

    const std::shared_ptr<KSPersistenceContext>& context() const { return context_; }

    // A record with pk below 1 is inserted under a new key, which is then set as its pk; any other record
    // updates the row with its pk (a row that no longer exists is not recreated). True when a row was written;
    // a record that could not be inserted keeps pk 0.
    bool saveOrUpdateObject(KSPersistenceObject& record);
    // The same inside one exclusive transaction that first runs `check` on the database: the record is saved only
    // when it answers true, so a look-up and the write it decides are one commit, with no other statement on the
    // file between them. False when `check` refused or the write failed.
    bool saveObjectIf(KSPersistenceObject& record, const std::function<bool(KSDatabase&)>& check);
    // Every record saved as above, in order, inside one exclusive transaction. True when all were written.
    bool saveOrUpdateObjects(std::span<KSPersistenceObject* const> records);
    template <class T> bool saveOrUpdateObjects(const std::vector<std::shared_ptr<T>>& records) {
        std::vector<KSPersistenceObject*> pointers;
        pointers.reserve(records.size());
        for (const auto& record : records) {
            pointers.push_back(record.get());
        }
        return saveOrUpdateObjects(std::span<KSPersistenceObject* const>(pointers));
    }

    // Deletes the record's row and resets its pk to 0.
    bool deleteObject(KSPersistenceObject& record);
    bool deleteObjectByPk(int32_t pk, const KSPersistenceClass& cls);
    bool deleteObjectsByByClass(const KSPersistenceClass& cls, std::string_view criteria,
                                const Arguments& arguments = {});
    bool deleteAllObject(const KSPersistenceClass& cls);

    int32_t countOfObject(const KSPersistenceClass& cls);
    int32_t countOfObject(const KSPersistenceClass& cls, std::string_view criteria, const Arguments& arguments = {});
    // The sum of the column unread_message_count over the matching rows.
    int64_t getUnreadMessageCount(const KSPersistenceClass& cls, std::string_view criteria,
                                  const Arguments& arguments = {});

    std::shared_ptr<KSPersistenceObject> findObjectByPk(int32_t pk, const KSPersistenceClass& cls);
    std::shared_ptr<KSPersistenceObject>
    findFirstObjectByClass(const KSPersistenceClass& cls, std::string_view criteria, const Arguments& arguments = {});
    Objects findObjectsByClass(const KSPersistenceClass& cls, std::string_view criteria,
                               const Arguments& arguments = {});
    Objects allObjectsOfClass(const KSPersistenceClass& cls);
    // For each conversation of the user in the session table, the session with its latest message of the chat
    // history table; rows become objects of the session class.
    Objects getSessionLastRecordFromJointTable(const KSPersistenceClass& sessionClass,
                                               const KSPersistenceClass& globalChatClass, std::string_view userid);

    // A new object of the descriptor's class with the row's non-null values set; nothing without either.
    static std::shared_ptr<KSPersistenceObject> instanceOfClassFromProp(const KSPersistenceObjectProperty* property,
                                                                        const base::Value& tableRowInfo);

    // Typed forms of the finds: the class is T's.
    template <class T> std::shared_ptr<T> findObjectByPk(int32_t pk) {
        return std::static_pointer_cast<T>(findObjectByPk(pk, T::recordClass()));
    }
    template <class T>
    std::shared_ptr<T> findFirstObjectByClass(std::string_view criteria, const Arguments& arguments = {}) {
        return std::static_pointer_cast<T>(findFirstObjectByClass(T::recordClass(), criteria, arguments));
    }
    template <class T>
    std::vector<std::shared_ptr<T>> findObjectsByClass(std::string_view criteria, const Arguments& arguments = {}) {
        return downcast<T>(findObjectsByClass(T::recordClass(), criteria, arguments));
    }
    template <class T> std::vector<std::shared_ptr<T>> allObjectsOfClass() {
        return downcast<T>(allObjectsOfClass(T::recordClass()));
    }

private:
    template <class T> static std::vector<std::shared_ptr<T>> downcast(const Objects& objects) {
        std::vector<std::shared_ptr<T>> typed;
        typed.reserve(objects.size());
        for (const auto& object : objects) {
            typed.push_back(std::static_pointer_cast<T>(object));
        }
        return typed;
    }

    bool update(const std::string& sql, const Arguments& arguments);
    // At most `limit` rows of the query as objects of the descriptor's class.
    Objects query(const KSPersistenceObjectProperty& property, const std::string& sql, const Arguments& arguments,
                  size_t limit);
    // The integer in the first column of the first row, or its sum over all rows.
    int64_t firstColumn(const std::string& sql, const Arguments& arguments, bool sumOfAllRows);

    std::shared_ptr<KSPersistenceContext> context_;
};
