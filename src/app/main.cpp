#include "Startup.h"

#include <QApplication>
#include <clocale>

int main(int argc, char *argv[])
{
    // The ODBC driver manager converts text with the C library's locale.
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ombrix40"));
    QApplication::setOrganizationName(QStringLiteral("Ombrix"));
    StartupHooks hooks;
    return Ombrix40MainMod::Main(QApplication::arguments(), hooks);
}
