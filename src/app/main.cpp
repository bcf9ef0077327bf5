#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <clocale>

int main(int argc, char *argv[])
{
    // The ODBC driver manager converts text with the C library's locale.
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    QMainWindow frame;
    frame.setObjectName(QStringLiteral("frmMain"));
    frame.setWindowTitle(QStringLiteral("Ombrix 4.0 Enterprise Edition"));
    frame.setCentralWidget(new QMdiArea(&frame));
    frame.resize(900, 650);
    frame.show();
    return app.exec();
}
