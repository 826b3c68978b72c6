/*
 * Registers the user home's screen class, the one step here.
 */
#include "KNClasses/Home/KNHomeWiring.h"

#include "KNClasses/Home/KNNUserHomeViewController.h"

void KNHomeWiring::install() {
    KNNUserHomeViewController::registerClass();
}
