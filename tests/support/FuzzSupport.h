#pragma once
// What the libFuzzer programs share: a scratch folder of their own for readers
// that take a path, and a QApplication on the offscreen platform for readers
// that need one.
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace FuzzSupport {

// A path in a folder of this process's own under the temporary folder. The
// folder goes when the program exits (libFuzzer exits normally at the end of
// its time); a program that crashed leaves it, beside its crash input.
inline QString scratchPath(const char *program, const char *name)
{
    static const QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("omb_%1.XXXXXX").arg(QLatin1String(program))));
    return QDir(dir.path()).filePath(QLatin1String(name));
}

} // namespace FuzzSupport

#ifdef QT_WIDGETS_LIB
#include <QApplication>

namespace FuzzSupport {

// For LLVMFuzzerInitialize: the application object that widgets and fonts need.
inline void startGuiApplication(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
}

} // namespace FuzzSupport
#endif
