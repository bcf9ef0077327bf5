// bench_editorcolours [rounds]
// What the SQL editor's colours cost where the user types in a large script:
// the script of about 1 MB (10,000 statements) and 10 MB (100,000) in an
// offscreen editor of the program's language "SQL2", in its middle. "open":
// the text put in and the middle shown (the editor colours everything above
// what it shows); "key": a character typed in the middle and the lines shown
// coloured again. Each with the colours read by the splitter (the editor's own
// way, ScriptReading, PostgreSQL) and by the language's own delimiters, in
// turn within each round. Prints wall and processor time, median and range of
// `rounds` rounds (default 7).
#include "BenchRounds.h"
#include "CodeEditor.h"
#include "CodeEditorLexer.h"
#include "Ombrix40MainMod.h"
#include "ScriptReading.h"
#include "ombEditorCls.h"

#include <QApplication>

#include "BenchScript.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Times
{
    std::vector<double> wall, cpu;
};

} // namespace

int main(int argc, char **argv)
{
    prepareEditorBench();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    Ombrix40MainMod::EditorAssist = new ombEditorCls(QCoreApplication::applicationDirPath());
    if (Ombrix40MainMod::EditorAssist->EditorState() != 1) {
        std::fprintf(stderr, "the language SQL2 is not registered (SQLGrammer.XML beside the program?)\n");
        return 1;
    }
    CodeEditor editor;
    editor.resize(900, 700);
    editor.show();
    editor.setLanguage(QStringLiteral("SQL2"));
    // Painted from now on as a shown window is.
    QApplication::processEvents();
    const auto reading = std::make_shared<ScriptReading>(SqlDialect::PostgreSQL, StringEscapes());
    bool ok = true;
    for (const int statements : { 10000, 100000 }) {
        const QString text = benchScript(statements);
        const int middle = (statements / 2) * 3;
        // [reader][what]: what 0 is open, 1 is key
        Times times[2][2];
        for (int round = 0; round < rounds; ++round) {
            for (const int withReader : { 1, 0 }) {
                editor.setTextReader(withReader ? reading : std::shared_ptr<const CodeTextReader>());
                ombbench::Stopwatch w;
                w.start();
                editor.setText(text);
                editor.setCaret(middle, 0);
                editor.viewport()->repaint();
                times[withReader][0].wall.push_back(w.seconds());
                times[withReader][0].cpu.push_back(w.cpuSeconds());
                w.start();
                editor.SendScintilla(QsciScintilla::SCI_ADDTEXT, 1UL, "'");
                editor.viewport()->repaint();
                times[withReader][1].wall.push_back(w.seconds());
                times[withReader][1].cpu.push_back(w.cpuSeconds());
                // The quote typed opens a literal: both ways colour it so.
                const int style = int(editor.SendScintilla(QsciScintilla::SCI_GETSTYLEAT,
                    static_cast<unsigned long>(editor.positionFromLineColumn(middle, 0))));
                if (style != CodeEditorLexer::String) {
                    std::fprintf(stderr, "%s, %d statements: the quote typed is coloured %d\n",
                        withReader ? "read by the splitter" : "by the language's delimiters", statements, style);
                    ok = false;
                }
            }
        }
        std::printf("%.2f MB, %d statements, %d rounds, median (min-max), load %s:\n", double(text.size()) / 1e6,
            statements, rounds, qPrintable(ombbench::loadAverage()));
        for (const int withReader : { 1, 0 }) {
            const char *how = withReader ? "read by the splitter" : "by the language's own delimiters";
            std::printf("  %-34s open: wall %s ms, cpu %s ms; key: wall %s ms, cpu %s ms\n", how,
                qPrintable(ombbench::spreadText(times[withReader][0].wall, 1, 1e3)),
                qPrintable(ombbench::spreadText(times[withReader][0].cpu, 1, 1e3)),
                qPrintable(ombbench::spreadText(times[withReader][1].wall, 2, 1e3)),
                qPrintable(ombbench::spreadText(times[withReader][1].cpu, 2, 1e3)));
        }
    }
    editor.setModified(false);
    std::printf("%s\n", ok ? "done" : "WRONG COLOURS");
    return ok ? 0 : 1;
}
