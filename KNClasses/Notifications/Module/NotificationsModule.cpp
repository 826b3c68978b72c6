#include "KNClasses/Notifications/Module/NotificationsModule.h"

#include "KNClasses/Notifications/KNNotificationsWiring.h"

void NotificationsModule::install() {
    KNNotificationsWiring::install();
}
