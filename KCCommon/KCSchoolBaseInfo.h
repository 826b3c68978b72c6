#pragma once
// One school as the registration guide passes it between its steps: the id as decimal text and the name.
// A plain record; the requests that read schools from replies make it.

#include <string>

class KCSchoolBaseInfo {
public:
    KCSchoolBaseInfo() = default;
    KCSchoolBaseInfo(std::string id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}

    const std::string& id() const { return id_; }
    void setId(std::string id) { id_ = std::move(id); }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    bool operator==(const KCSchoolBaseInfo&) const = default;

private:
    std::string id_;
    std::string name_;
};
