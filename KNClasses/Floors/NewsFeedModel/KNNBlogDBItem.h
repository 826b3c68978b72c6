#pragma once
// One cached blog, by the blog's id: the blog object as the server sent it, written as JSON text. Columns
// "source_id" and "blog_data".

#include "core/Persistence/KSPersistenceObject.h"

#include <cstdint>
#include <string>

class KNNBlogDBItem : public KSPersistenceObject {
public:
    KNNBlogDBItem() = default;
    // initWithSourceId:data:
    KNNBlogDBItem(int64_t sourceId, std::string blogData) : sourceId_(sourceId), blogData_(std::move(blogData)) {}

    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    int64_t sourceId() const { return sourceId_; }
    void setSourceId(int64_t value) { sourceId_ = value; }
    const std::string& blogData() const { return blogData_; }
    void setBlogData(std::string value) { blogData_ = std::move(value); }

private:
    int64_t sourceId_ = 0;
    std::string blogData_;
};
