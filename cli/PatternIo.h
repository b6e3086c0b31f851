#pragma once

// The community's pattern formats as rows of the runner's table, and their reading rules for
// --help.

#include "Formats.h"
#include "Pattern.h"

#include <QString>
#include <QStringList>

namespace Cli {

QList<Format> PatternFormats();
// Parses "WxH" (each 1 to 32767) and "X,Y"; empty optional when the text does not fit.
std::optional<Patterns::Size> ParseSize(const QString &text);
std::optional<Patterns::Point> ParsePoint(const QString &text);
// One line per format, then the placement rules.
QStringList PatternHelp();

} // namespace Cli
