#pragma once

#include <QIcon>
#include <QImage>

// The program's icon: a glider on a dark board, drawn for any size from 16 pixels up.
QImage DrawAppIcon(int size);
// Every size a task bar or a desktop may ask for, 16 to 256 pixels.
QIcon AppIcon();
