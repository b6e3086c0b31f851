#pragma once

// How a save that failed ends, whichever command wrote it (the panel's save under a typed name,
// the standard save dialog): one line in Errors.log and one box, the same for both.

#include "RunTimeError.h"

#include <QString>

namespace MdlGame {

// Inside the command's catch block: logs error under procedureName in Errors.log (a log out of
// reach is passed over, the box matters more), then tells the user, in a box, that the file is
// probably unusable.
void ReportFailedSave(const QString &procedureName, const RunTimeError &error);

} // namespace MdlGame
