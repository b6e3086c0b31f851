#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace Patterns::Detail {

// The spellings of B3/S23 that pattern files use; blanks and case do not matter. "23/3" is the
// survival/birth order of the older formats, which for this rule means the same.
inline bool IsConwayRule(QByteArrayView name)
{
    QByteArray spelling = name.toByteArray().toUpper();
    spelling.replace(' ', QByteArray());
    spelling.replace('\t', QByteArray());
    for (const char *known : { "B3/S23", "B3S23", "S23/B3", "23/3", "LIFE" })
        if (spelling == known)
            return true;
    return false;
}

} // namespace Patterns::Detail
