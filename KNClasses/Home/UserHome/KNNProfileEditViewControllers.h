#pragma once
// The screens the own profile's edit buttons open, one per section, and the two that add a first school or
// work place.

#include "KNClasses/Home/UserHome/KNNEditSchoolInfoViewController.h"
#include "KNClasses/Home/UserHome/KNNEditWorkInfoViewController.h"
#include "KNClasses/Home/UserHome/KNNProfileEditViewController.h"
#include "KNClasses/Home/UserHome/KNNProfileInterestEditViewController.h"
#include "KNClasses/Home/UserHome/KNNProfileListEditViewControllers.h"
