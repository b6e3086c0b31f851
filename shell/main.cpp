#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel placeholder(QStringLiteral("Jeu de la vie"));
    placeholder.setWindowTitle(QStringLiteral("Jeu de la vie"));
    placeholder.show();
    return app.exec();
}
