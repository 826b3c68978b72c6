/*
 * Calls the static registerClass of each user home, public page and code screen controller in
 * turn. It keeps no state and returns nothing, so a caller learns nothing of the outcome; a
 * controller that needs registering with this group gets its call here.
 */
#include "KNClasses/Home/UserHome/KNHomeWiring.h"

#include "KNClasses/Home/KNNMetrixCodeHandler.h"
#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"
#include "KNClasses/Home/UserHome/KNNPublicPageOnlineViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeHeadViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Home/UserHome/KNPublicHomeViewController.h"
#include "KNClasses/Home/UserHome/KNUserHomeViewController.h"

void KNHomeWiring::install() {
    KNNUserHomeViewController::registerClass();
    KNUserHomeViewController::registerClass();
    KNNUserHomeHeadViewController::registerClass();
    KNNPublicPageHomeViewController::registerClass();
    KNNPublicPageOnlineViewController::registerClass();
    KNPublicHomeViewController::registerClass();
    KNMyMetrixCodeController::registerClass();
}
