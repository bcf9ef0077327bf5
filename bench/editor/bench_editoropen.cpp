// bench_editoropen DATA_DIR STATEMENTS ROUNDS [own]
// One build's cost of what the user meets in a large script in the SQL
// editor's code editor, to be set beside another build's by running the two in
// turn (alternate_editoropen.py): "open", the script put into an offscreen
// editor of the program's language "SQL2" (its grammar read from DATA_DIR) and
// its middle shown (the editor colours everything above what it shows), and
// "key", a quote typed there and the lines shown coloured again. Where the
// build colours by the splitter's reading (ScriptReading), the editor colours
// by it, as the SQL editor does on PostgreSQL; "own" colours by the language's
// delimiters alone. It needs nothing of its own build but the code editor and
// the grammar, so that the same source builds against an older tree. Prints a
// line per round: open <wall ms> <cpu ms> key <wall ms> <cpu ms>.
#include "BenchScript.h"
#include "CodeEditor.h"
#include "CodeEditorLexer.h"
#include "Ombrix40MainMod.h"
#include "ombEditorCls.h"
#if __has_include("ScriptReading.h")
#include "ScriptReading.h"
#define BENCH_HAS_READER 1
#endif

#include <QApplication>
#include <QString>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <memory>

namespace {

double seconds(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Clock
{
    double wall = seconds(CLOCK_MONOTONIC);
    double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
    double wallMs() const { return (seconds(CLOCK_MONOTONIC) - wall) * 1e3; }
    double cpuMs() const { return (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) * 1e3; }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_editoropen DATA_DIR STATEMENTS ROUNDS [own]\n");
        return 2;
    }
    // The C locale for the figures; freed blocks kept in the heap, so that
    // rounds measure the work and not fresh pages mapped from the kernel.
    std::setlocale(LC_ALL, "C.UTF-8");
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int statements = std::max(1, std::atoi(argv[2]));
    const int rounds = std::max(1, std::atoi(argv[3]));
    const bool own = argc > 4 && std::strcmp(argv[4], "own") == 0;
    Ombrix40MainMod::EditorAssist = new ombEditorCls(QString::fromLocal8Bit(argv[1]));
    if (Ombrix40MainMod::EditorAssist->EditorState() != 1) {
        std::fprintf(stderr, "the language SQL2 is not registered (SQLGrammer.XML in %s?)\n", argv[1]);
        return 1;
    }
    CodeEditor editor;
    editor.resize(900, 700);
    editor.show();
    editor.setLanguage(QStringLiteral("SQL2"));
    QApplication::processEvents();
#ifdef BENCH_HAS_READER
    if (!own)
        editor.setTextReader(std::make_shared<ScriptReading>(SqlDialect::PostgreSQL, StringEscapes()));
#endif
    const QString text = benchScript(statements);
    const int middle = (statements / 2) * 3;
    for (int round = 0; round < rounds; ++round) {
        Clock open;
        editor.setText(text);
        editor.setCaret(middle, 0);
        editor.viewport()->repaint();
        const double openWall = open.wallMs();
        const double openCpu = open.cpuMs();
        Clock key;
        editor.SendScintilla(QsciScintilla::SCI_ADDTEXT, 1UL, "'");
        editor.viewport()->repaint();
        const double keyWall = key.wallMs();
        const double keyCpu = key.cpuMs();
        // The quote typed opens a literal: every build colours it so.
        const int style = int(editor.SendScintilla(
            QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(editor.positionFromLineColumn(middle, 0))));
        if (style != CodeEditorLexer::String) {
            std::fprintf(stderr, "the quote typed is coloured %d\n", style);
            return 1;
        }
        std::printf("open %.2f %.2f key %.3f %.3f\n", openWall, openCpu, keyWall, keyCpu);
        std::fflush(stdout);
    }
    editor.setModified(false);
    return 0;
}
