#include "KNClasses/Home/UserHome/KNHomeWiring.h"

#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"

void KNHomeWiring::install() {
    KNNUserHomeViewController::registerClass();
}
