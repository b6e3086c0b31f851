#pragma once

// The benchmarks with windows run offscreen unless told otherwise, on a screen the size of the
// desktop the program is used on (the offscreen platform's own is 800 x 600).

#include <QTemporaryDir>

namespace Bench {

// Construct before the application object.
class DesktopSizedScreen
{
public:
    DesktopSizedScreen();

private:
    QTemporaryDir dir_;
};

} // namespace Bench
