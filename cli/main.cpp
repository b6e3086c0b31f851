#include "QtMessages.h"
#include "Runner.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    Files::InstallQtMessageHandler();
    QCoreApplication app(argc, argv);
    return Cli::Run(QCoreApplication::arguments());
}
