/*
 * Queues the screenshot notification on the main queue, so inject() returns without waiting for
 * its observers.
 */
#include "platform/device/ScreenCapture.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"

namespace device {

void ScreenCapture::inject() {
    base::mainQueue().async([] { base::NotificationCenter::defaultCenter().post(kUserDidTakeScreenshotNotification); });
}

} // namespace device
