#pragma once
// The stand-in of the phone's motion sensors, the accelerometer alone: whether the phone has one (as the device
// profile says, unless a test says otherwise), an update interval, and samples (x, y, z in units of g,
// with their clock time) handed to every started manager's handler on the queue it was started with. Samples
// are injected (by tests, or by the host's shake key as a burst), and each started manager also gets those of
// the profile's CSV file at their times after its start; a manager started on a phone without an
// accelerometer gets nothing. Starting, stopping and bursts are logged ("accelerometer start 0.1", "stop",
// "shake").
//
// Managers are made, started and stopped on one thread; injected samples reach them through their queues.

#include "platform/base/DispatchQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/device/StandInLog.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace device {

struct Acceleration {
    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0; // base::Clock time of the sample
};

struct MotionError {
    int64_t code = 0;
    std::string description;
};

class MotionManager : public std::enable_shared_from_this<MotionManager> {
public:
    using Handler = std::function<void(const std::optional<Acceleration>&, const std::optional<MotionError>&)>;

    static std::shared_ptr<MotionManager> create() { return std::make_shared<MotionManager>(); }
    ~MotionManager();

    bool isAccelerometerAvailable() const;
    bool isAccelerometerActive() const { return active_; }
    double accelerometerUpdateInterval() const { return interval_; }
    void setAccelerometerUpdateInterval(double seconds) { interval_ = seconds; }
    // Nothing on a phone without an accelerometer.
    void startAccelerometerUpdates(base::DispatchQueue queue, Handler handler);
    void stopAccelerometerUpdates();

    // --- The stand-in, process-wide
    // One sample (stamped now when its time is 0), or an error, to every active manager.
    static void injectAcceleration(Acceleration sample);
    static void injectError(MotionError error);
    // A burst of samples above 1.5 g on alternating axes, as a hand shaking the phone.
    static void injectShake();
    static void setAccelerometerAvailable(std::optional<bool> available);
    static StandInLog& log();
    static void reset();
    // The samples of a CSV file ("seconds,x,y,z" a line, times relative); a line that does not read is logged
    // and skipped, a file that cannot be read gives none.
    static std::vector<Acceleration> readSamples(const std::filesystem::path& file);

private:
    void scheduleProfileSamples();

    bool active_ = false;
    double interval_ = 0.01;
    base::DispatchQueue queue_;
    std::shared_ptr<Handler> handler_;
    std::vector<base::DelayedCall> pending_;
};

} // namespace device
