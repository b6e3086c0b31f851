/*
 * Creates the Qt application, which arguments() needs, then returns Run's status.
 */
#include "Runner.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return Cli::Run(QCoreApplication::arguments());
}
