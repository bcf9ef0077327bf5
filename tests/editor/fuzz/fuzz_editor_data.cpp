// The bytes are one of the editor's data files in the program folder: the first
// byte chooses which ("SQLHelpAndPrototypes.xml" when even, "SQLGrammer.XML"
// when odd), the rest is its text, and the other file is the shipped one. The
// editor assist either takes the files or refuses the help file with its
// numbered error; a grammar it cannot use leaves the editor on plain "SQL" with
// a reason. Nothing else may leave the constructor.
#include "FuzzSupport.h"
#include "ombEditorCls.h"

#include <ombRuntime/OmbError.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Two program folders: one with the fuzzed help file, one with the fuzzed grammar.
QString folder(bool grammar)
{
    static const QString root = [] {
        const QString d = QFileInfo(FuzzSupport::scratchPath("fuzz_editordata", "help")).path();
        for (const char *sub : { "help", "grammar" }) {
            const QDir dir(QDir(d).filePath(QLatin1String(sub)));
            QDir().mkpath(dir.path());
            const char *shipped = sub[0] == 'h' ? ombEditorCls::GrammarFileName : ombEditorCls::HelpFileName;
            QFile::copy(
                QStringLiteral(OMB_DATA_DIR "/") + QLatin1String(shipped), dir.filePath(QLatin1String(shipped)));
        }
        return d;
    }();
    return QDir(root).filePath(grammar ? QStringLiteral("grammar") : QStringLiteral("help"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool grammar = data[0] & 1;
    const QString dir = folder(grammar);
    QFile file(QDir(dir).filePath(QLatin1String(grammar ? ombEditorCls::GrammarFileName : ombEditorCls::HelpFileName)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data) + 1, static_cast<qint64>(size - 1));
    file.close();
    try {
        const ombEditorCls assist(dir);
        if (assist.EditorState() == 0 && assist.grammarError().isEmpty())
            abort();
        for (const QString &c : assist.TTClasses())
            (void)assist.ItemsInClass(c);
    } catch (const OmbError &e) {
        if (grammar || e.number() != ombEditorCls::ErrHelpFile)
            abort();
    }
    return 0;
}
