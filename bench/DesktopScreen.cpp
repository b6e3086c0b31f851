/*
 * Drops one noisy Qt message and, unless the environment names another platform, writes a
 * one-screen 1920 x 1080 description into a temporary directory and points QT_QPA_PLATFORM at it,
 * which Qt reads when the application object is built.
 */
#include "DesktopScreen.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace Bench {

namespace {

// The offscreen platform says so at every fixed-size change of the overview.
void QuietSizeHints(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("propagateSizeHints")))
        qt_message_output(type, context, message);
}

} // namespace

DesktopSizedScreen::DesktopSizedScreen()
{
    qInstallMessageHandler(QuietSizeHints);
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    const QString path = QDir(dir_.path()).filePath(QStringLiteral("screen.json"));
    QFile config(path);
    if (!config.open(QIODevice::WriteOnly))
        return;
    config.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920,
        "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Closing flushes the text to disk before Qt is told to read the file.
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

} // namespace Bench
