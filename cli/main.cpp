#include "NativeNames.h"
#include "QtMessages.h"
#include "Runner.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    Files::InstallQtMessageHandler();
    QCoreApplication app(argc, argv);
    // The arguments' own bytes: QCoreApplication::arguments() decodes a name that is not UTF-8
    // into one that names another file.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << Files::NameFromNative(argv[i]);
    return Cli::Run(arguments);
}
