#include "RoutineLineEnds.h"

#include "AS400Utils.h"
#include "CodeEditor.h"

void followTextLineEnd(CodeEditor *editor)
{
    const QString lineEnd = AS400Utils::firstLineEnd(editor->text());
    if (lineEnd == QLatin1String("\r\n"))
        editor->setEolMode(QsciScintilla::EolWindows);
    else if (lineEnd == QLatin1String("\r"))
        editor->setEolMode(QsciScintilla::EolMac);
    else if (lineEnd == QLatin1String("\n"))
        editor->setEolMode(QsciScintilla::EolUnix);
    else
#ifdef Q_OS_WIN
        editor->setEolMode(QsciScintilla::EolWindows);
#else
        editor->setEolMode(QsciScintilla::EolUnix);
#endif
}
