#pragma once

#include <QStringList>

namespace Cli {

// jeudelavie-cli run INPUT [-n N] [-o OUTPUT] [--plain]
// Returns the exit status: 0 done, 1 input not loaded or output not written, 2 bad arguments.
int Run(const QStringList &arguments);

} // namespace Cli
