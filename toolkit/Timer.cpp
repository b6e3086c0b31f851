#include "Timer.h"

#include <limits>

namespace Toolkit {

Timer::Timer(QObject *parent)
    : QObject(parent)
{
    // Short periods are the point of the simulation timer: a coarse timer would stretch them.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::Tick);
}

bool Timer::SetInterval(std::int64_t milliseconds)
{
    if (milliseconds < 0 || milliseconds > std::numeric_limits<std::int32_t>::max())
        return false;
    interval_ = std::int32_t(milliseconds);
    Apply();
    return true;
}

void Timer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Apply();
    emit Switched(enabled);
}

void Timer::Apply()
{
    if (enabled_ && interval_ > 0)
        timer_.start(int(interval_));
    else
        timer_.stop();
}

} // namespace Toolkit
