/*
 * Starts the game's windows, opens the startup file if one is named, and ends with the event
 * loop's result as exit status.
 */
#include "Main.h"
#include "WindowInput.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MdlGame::Main();
    MdlGame::OpenStartupFile(argc, argv);
    return app.exec();
}
