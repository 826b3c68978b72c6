#pragma once
// The registration's school search, which other steps (a new student's school) open by its class name and
// hand a finish block: it calls the block with the chosen school's name and id, then goes back by itself.
//
// Main thread only.

#include <functional>
#include <string>
#include <string_view>

class KNSchoolSearchScreen {
public:
    using FinishBlock = std::function<void(const std::string& schoolName, const std::string& schoolId)>;
    static constexpr std::string_view kClassName = "KNSelectSchoolByManualRegisterViewController";

    virtual ~KNSchoolSearchScreen() = default;
    virtual void initWithFinishBlock(FinishBlock block) = 0;
};
