/*
 * One switch maps a like's type to the type of what was liked. The like test asks the same switch,
 * so a new case counts as a like too if its type lies in the tested range.
 */
#include "KNClasses/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"

bool KNNotifyTypeManager::isLikeMessage(int32_t type) {
    // For example, 300001 converts to 19 and passes, while 300004 is in range but has no case,
    // gives -1 and fails.
    return type >= 300000 && type <= 499999 && convertType(type) != -1;
}

int32_t KNNotifyTypeManager::convertType(int32_t type) {
    switch (type) {
    case 300001:
        return 19;
    case 300002:
        return 18;
    case 300003:
        return 17;
    case 300006:
    case 400701:
        return 16;
    case 400001:
        return 100001;
    case 400002:
        return 100003;
    case 400006:
        return 100004;
    case 400008:
        return 100002;
    case 400010:
        return 100005;
    case 400020:
        return 100006;
    case 400021:
        return 100009;
    case 400022:
        return 100008;
    case 400023:
        return 100010;
    case 400136:
        return 100007;
    default:
        return -1;
    }
}
