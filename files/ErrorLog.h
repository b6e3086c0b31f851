#pragma once

#include "RunTimeError.h"

#include <QString>
#include <cstdint>

namespace MdlPublic {

// "Erreur n°<number>(<description>) à la ligne n°<lineNumber>", without line end.
QString ErrorLine(std::int32_t number, const QString &description, std::int32_t lineNumber);

// Appends the error's line and CR LF to Errors.log in the program directory, in the local
// 8-bit encoding, creating the file on first use. The procedure name is not written. Throws
// RunTimeError when the log cannot be opened or written.
void LogError(
    const QString &procedureName, const MdlGame::RunTimeError &error, std::int32_t lineNumber);

} // namespace MdlPublic
