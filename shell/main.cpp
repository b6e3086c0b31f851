/*
 * Starts the program, installing the message handler before QApplication so that it covers its
 * construction.
 */
#include "Main.h"
#include "QtMessages.h"
#include "WindowInput.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Files::InstallQtMessageHandler();
    QApplication app(argc, argv);
    MdlGame::Main();
    MdlGame::OpenStartupFile(argc, argv);
    return app.exec();
}
