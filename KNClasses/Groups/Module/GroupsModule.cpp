#include "KNClasses/Groups/Module/GroupsModule.h"

#include "KNClasses/Groups/KNGroupMainProfileViewController.h"
#include "KNClasses/Groups/KNHotLBSGroupViewController.h"
#include "KNClasses/Groups/KNLBSGroupListViewController.h"

void GroupsModule::install() {
    KNLBSGroupListViewController::registerClass();
    KNGroupMainProfileViewController::registerClass();
    KNHotLBSGroupViewController::registerClass();
}
