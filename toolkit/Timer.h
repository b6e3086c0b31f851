#pragma once

// A timer as the windows use it: an interval in milliseconds and an on/off switch kept apart.
// It ticks only while on with an interval of at least 1; an interval of 0 gives no ticks at
// all, even when on (a zero-interval QTimer would fire continuously).

#include <QObject>
#include <QTimer>
#include <cstdint>

namespace Toolkit {

class Timer : public QObject
{
    Q_OBJECT

public:
    explicit Timer(QObject *parent = nullptr);

    // Milliseconds from 0 to the largest signed 32-bit value; anything else is refused
    // (false) and leaves the timer as it was. A running timer starts its wait over.
    bool SetInterval(std::int64_t milliseconds);
    std::int32_t Interval() const { return interval_; }

    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    // Whether ticks are actually coming: on, with a non-zero interval.
    bool Ticking() const { return timer_.isActive(); }

signals:
    void Tick();
    // The switch changed (SetEnabled with the other value).
    void Switched(bool enabled);

private:
    void Apply();

    QTimer timer_;
    std::int32_t interval_ = 0;
    bool enabled_ = false;
};

} // namespace Toolkit
