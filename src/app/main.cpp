#include "Ombrix40MainMod.h"
#include "Startup.h"
#include "ombEditorCls.h"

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
    hooks.createEditorAssist = [] { Ombrix40MainMod::EditorAssist = new ombEditorCls(); };
    return Ombrix40MainMod::Main(QApplication::arguments(), hooks);
}
