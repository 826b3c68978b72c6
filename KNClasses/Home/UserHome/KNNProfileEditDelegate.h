#pragma once
// What the profile's school and work editors report after a save: the single-entry editors to the list editors
// or to the profile view, the list editors to the profile view. Every call is optional.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNNProfileModel.h"

#include <cstdint>
#include <vector>

class KNNProfileEditDelegate {
public:
    virtual ~KNNProfileEditDelegate() = default;
    // The kind's whole saved list after a school was added (the old ones first) or the kind was edited.
    virtual void addSchool(const std::vector<KNNSchoolItem>& schools, int32_t kind) { (void)schools, (void)kind; }
    virtual void editSchool(const std::vector<KNNSchoolItem>& schools, int32_t kind) { (void)schools, (void)kind; }
    // The school lists the list editor shares with the profile changed.
    virtual void editSchool() {}
    // The whole saved work list.
    virtual void updateWork(const KNNWorkPlaces& places, bool isAddNew) { (void)places, (void)isAddNew; }
    virtual void editWork(const KNNWorkPlaces& places) { (void)places; }
};
