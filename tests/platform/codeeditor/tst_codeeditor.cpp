#include "CodeEditor.h"
#include "CodeEditorFindDialog.h"
#include "CodeEditorGlobals.h"
#include "CodeEditorLexer.h"
#include "FileBytes.h"
#include "SmallDisk.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

CodeEditorLanguage miniSql()
{
    CodeEditorLanguage l;
    l.setKeywords(QStringLiteral("SELECT\nFROM\nWHERE\nGROUP BY\nEND\nEND IF\nIF\nBEGIN"));
    l.setOperators(QStringLiteral("=\n<>\n<=\n||\n(\n)\n,"));
    l.setScopeOpeners(QStringLiteral("BEGIN\nIF\n("));
    l.setScopeClosers(QStringLiteral("END\nEND IF\n)"));
    l.setSingleLineComment(QStringLiteral("--"));
    l.setBlockComment(QStringLiteral("/*"), QStringLiteral("*/"));
    l.setStringDelimiters(QStringLiteral("'\n'"));
    l.setTerminator(QStringLiteral(";"));
    return l;
}

// The routine editor's case-sensitive language with its two-word keywords.
CodeEditorLanguage procedureLanguage()
{
    CodeEditorLanguage l;
    l.setCaseSensitive(true);
    l.setKeywords(QStringList { "WHEN", "THEN", "ELSE", "AS", "DO", "LEAVE", "fetch", "INTO", "CLOSE", "SELECT",
        "UPDATE", "INSERT", "insert", "new", "delete", "FROM", "WHERE", "GROUP BY", "HAVING" });
    l.setOperators(QStringLiteral(">\n<\n<=\n>=\n<>\n||\n-\n*\n/"));
    l.setSingleLineComment(QStringLiteral("//"));
    l.setBlockComment(QStringLiteral("/*"), QStringLiteral("*/"));
    l.setScopeOpeners(QStringLiteral("{\n(\nWHILE\nBEGIN"));
    l.setScopeClosers(QStringLiteral("}\n)\nEND WHILE\nEND"));
    l.setStringDelimiters(QStringLiteral("\"\n'"));
    l.setEscapeChar(QStringLiteral("\\"));
    return l;
}

class CodeEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_globals.registerLanguage(QStringLiteral("MiniSQL"), miniSql());
        m_globals.registerLanguage(QStringLiteral("SQL Procedures"), procedureLanguage());
        m_editor.resize(600, 300);
        m_editor.show();
        m_editor.setFocus();
    }

    int styleAt(int line, int column)
    {
        m_editor.SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1L);
        return static_cast<int>(m_editor.SendScintilla(
            QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(m_editor.positionFromLineColumn(line, column))));
    }

    // Style of every character of line 0, one letter per character.
    QString styleMap(int line = 0)
    {
        const QString t = m_editor.lineText(line);
        QString out;
        for (int i = 0; i < t.size(); ++i) {
            switch (styleAt(line, i)) {
            case CodeEditorLexer::Keyword:
                out += 'K';
                break;
            case CodeEditorLexer::Operator:
                out += 'O';
                break;
            case CodeEditorLexer::Comment:
                out += 'C';
                break;
            case CodeEditorLexer::String:
                out += 'S';
                break;
            case CodeEditorLexer::Number:
                out += 'N';
                break;
            case CodeEditorLexer::Identifier:
                out += 'i';
                break;
            default:
                out += '.';
            }
        }
        return out;
    }

    CodeEditorGlobals m_globals;
    CodeEditor m_editor;
};

TEST_F(CodeEditorTest, LanguagesAreFoundByNameAndAnUnknownNameChangesNothing)
{
    for (const QString &name : CodeEditor::builtInLanguages()) {
        EXPECT_TRUE(m_editor.setLanguage(name)) << name.toStdString();
        EXPECT_EQ(m_editor.languageName(), name);
        EXPECT_NE(m_editor.lexer(), nullptr);
    }
    EXPECT_TRUE(m_editor.setLanguage(QStringLiteral("minisql")));
    EXPECT_EQ(m_editor.languageName(), QStringLiteral("minisql"));
    EXPECT_FALSE(m_editor.setLanguage(QStringLiteral("COBOL")));
    EXPECT_EQ(m_editor.languageName(), QStringLiteral("minisql"));
}

TEST_F(CodeEditorTest, ARegistrationLastsAsLongAsItsGlobalsObject)
{
    {
        CodeEditorGlobals local;
        local.registerLanguage(QStringLiteral("Temp"), miniSql());
        EXPECT_TRUE(CodeEditorGlobals::findLanguage(QStringLiteral("TEMP")));
        EXPECT_TRUE(m_editor.setLanguage(QStringLiteral("Temp")));
    }
    EXPECT_FALSE(CodeEditorGlobals::findLanguage(QStringLiteral("Temp")));
    EXPECT_FALSE(m_editor.setLanguage(QStringLiteral("Temp")));
    // An editor that already uses it keeps its colouring.
    m_editor.setText(QStringLiteral("SELECT"));
    EXPECT_EQ(styleMap(), QStringLiteral("KKKKKK"));
}

TEST_F(CodeEditorTest, WordListLanguageColoursEachKindOfToken)
{
    ASSERT_TRUE(m_editor.setLanguage(QStringLiteral("MiniSQL")));
    struct Case
    {
        const char *text;
        const char *styles;
    };
    const Case cases[] = {
        { "select a FROM t", "KKKKKK.i.KKKK.i" },
        { "x = 'it''s' -- c", "i.O.SSSSSSS.CCCC" },
        { "a<>b<=c||d", "iOOiOOiOOi" },
        { "GROUP  BY 12 GROUPS", "KKKKKKKKK.NN.iiiiii" },
        { "END IF END", "KKKKKK.KKK" },
        { "f(1, 2.5E+3)", "iONO.NNNNNNO" },
        { "SELECTx #tmp @v", "iiiiiii.iiii.ii" },
    };
    for (const Case &c : cases) {
        m_editor.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(styleMap(), QString::fromUtf8(c.styles)) << c.text;
    }
}

TEST_F(CodeEditorTest, BlockCommentsAndStringsRunOverLines)
{
    ASSERT_TRUE(m_editor.setLanguage(QStringLiteral("MiniSQL")));
    m_editor.setText(QStringLiteral("SELECT /* one\ntwo */ FROM\n'open\nstill' WHERE"));
    EXPECT_EQ(styleMap(0), QStringLiteral("KKKKKK.CCCCCC"));
    EXPECT_EQ(styleMap(1), QStringLiteral("CCCCCC.KKKK"));
    EXPECT_EQ(styleMap(2), QStringLiteral("SSSSS"));
    EXPECT_EQ(styleMap(3), QStringLiteral("SSSSSS.KKKKK"));
    // Closing the comment earlier restyles the lines after it.
    m_editor.insertTextAt(0, 13, QStringLiteral(" */"));
    EXPECT_EQ(styleMap(1), QStringLiteral("iii....KKKK"));
}

TEST_F(CodeEditorTest, CaseSensitiveLanguageColoursOnlyTheListedSpelling)
{
    ASSERT_TRUE(m_editor.setLanguage(QStringLiteral("SQL Procedures")));
    m_editor.setText(QStringLiteral("fetch Fetch INSERT insert Select SELECT new delete"));
    EXPECT_EQ(styleMap(), QStringLiteral("KKKKK.iiiii.KKKKKK.KKKKKK.iiiiii.KKKKKK.KKK.KKKKKK"));
    m_editor.setText(QStringLiteral("// note\n\"a\\\"b\" 'c'"));
    EXPECT_EQ(styleMap(0), QStringLiteral("CCCCCCC"));
    EXPECT_EQ(styleMap(1), QStringLiteral("SSSSSS.SSS"));
}

TEST_F(CodeEditorTest, BasicHasItsOwnWordListLexer)
{
    ASSERT_TRUE(m_editor.setLanguage(QStringLiteral("Basic")));
    m_editor.setText(QStringLiteral("Dim s As String ' note"));
    EXPECT_EQ(styleMap(), QStringLiteral("KKK.i.KK.KKKKKK.CCCCCC"));
}

TEST_F(CodeEditorTest, ScopeWordsFold)
{
    ASSERT_TRUE(m_editor.setLanguage(QStringLiteral("MiniSQL")));
    m_editor.setText(QStringLiteral("BEGIN\n  IF x\n  END IF\nEND\n"));
    m_editor.SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1L);
    auto level
        = [&](int line) { return static_cast<int>(m_editor.SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, line)); };
    EXPECT_TRUE(level(0) & QsciScintilla::SC_FOLDLEVELHEADERFLAG);
    EXPECT_TRUE(level(1) & QsciScintilla::SC_FOLDLEVELHEADERFLAG);
    EXPECT_EQ(level(2) & QsciScintilla::SC_FOLDLEVELNUMBERMASK, QsciScintilla::SC_FOLDLEVELBASE + 2);
    EXPECT_EQ(level(3) & QsciScintilla::SC_FOLDLEVELNUMBERMASK, QsciScintilla::SC_FOLDLEVELBASE + 1);
    EXPECT_EQ(level(4) & QsciScintilla::SC_FOLDLEVELNUMBERMASK, QsciScintilla::SC_FOLDLEVELBASE);
}

TEST_F(CodeEditorTest, LinesAndColumnsCountCharactersNotBytes)
{
    // Ä and ü take two bytes, € three, the emoji four bytes and two UTF-16 units.
    m_editor.setText(QStringLiteral("SELECT 'Äü€' AS x\nWHERE y = '😀z'"));
    EXPECT_EQ(m_editor.lineCount(), 2);
    EXPECT_EQ(m_editor.lineText(1), QStringLiteral("WHERE y = '😀z'"));

    m_editor.setSelectionRange(CodeRange { 0, 8, 0, 11 });
    EXPECT_EQ(m_editor.selectedText(), QStringLiteral("Äü€"));
    EXPECT_EQ(m_editor.selectionRange(), (CodeRange { 0, 8, 0, 11 }));

    // A range given end first comes back normalised.
    m_editor.setSelectionRange(CodeRange { 1, 13, 1, 11 });
    EXPECT_EQ(m_editor.selectedText(), QStringLiteral("😀"));
    EXPECT_EQ(m_editor.selectionRange(), (CodeRange { 1, 11, 1, 13 }));

    m_editor.setCaret(1, 14);
    EXPECT_EQ(m_editor.caretLine(), 1);
    EXPECT_EQ(m_editor.caretColumn(), 14);
    // A column inside the surrogate pair falls back to the start of the character.
    m_editor.setCaret(1, 12);
    EXPECT_EQ(m_editor.caretColumn(), 11);

    for (int col = 0; col <= 17; ++col) {
        int line = -1, c = -1;
        m_editor.lineColumnFromPosition(m_editor.positionFromLineColumn(0, col), &line, &c);
        EXPECT_EQ(line, 0);
        EXPECT_EQ(c, col);
    }
    m_editor.insertTextAt(0, 11, QStringLiteral("ß"));
    EXPECT_EQ(m_editor.lineText(0), QStringLiteral("SELECT 'Äü€ß' AS x"));
    m_editor.setSelectionRange(CodeRange { 0, 9, 1, 0 }, false);
    m_editor.replaceSelection(QStringLiteral("—"));
    EXPECT_EQ(m_editor.text(), QStringLiteral("SELECT 'Ä—WHERE y = '😀z'"));
}

TEST_F(CodeEditorTest, OneMarkedLineThatMovesWithTheText)
{
    m_editor.setText(QStringLiteral("a\nb\nc\nd"));
    EXPECT_EQ(m_editor.markedLine(), -1);
    m_editor.setMarkedLine(2);
    EXPECT_EQ(m_editor.markedLine(), 2);
    m_editor.setMarkedLine(1);
    EXPECT_EQ(m_editor.markedLine(), 1);
    EXPECT_EQ(m_editor.markersAtLine(2), 0u);
    m_editor.insertTextAt(0, 0, QStringLiteral("new\n"));
    EXPECT_EQ(m_editor.markedLine(), 2);
    // the mark moved away from where it was put: moving it again still leaves one
    m_editor.setMarkedLine(4);
    EXPECT_EQ(m_editor.markedLine(), 4);
    EXPECT_EQ(m_editor.markersAtLine(2), 0u);
    m_editor.setMarkedLine(-1);
    EXPECT_EQ(m_editor.markedLine(), -1);

    // A batch marks statement after statement: one line is marked at any time,
    // also after the text was replaced under a mark.
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("insert into t values (%1);").arg(i);
    m_editor.setText(lines.join(QLatin1Char('\n')));
    const auto marked = [this] {
        QList<int> at;
        for (int l = 0; l < m_editor.lines(); ++l)
            if (m_editor.markersAtLine(l) != 0)
                at << l;
        return at;
    };
    for (int l : { 0, 1, 150, 299, 7 }) {
        m_editor.setMarkedLine(l);
        EXPECT_EQ(marked(), QList<int> { l });
        EXPECT_EQ(m_editor.markedLine(), l);
    }
    m_editor.setText(lines.mid(0, 20).join(QLatin1Char('\n')));
    EXPECT_EQ(m_editor.markedLine(), -1);
    m_editor.setMarkedLine(3);
    EXPECT_EQ(marked(), QList<int> { 3 });
    m_editor.setMarkedLine(-1);
    EXPECT_TRUE(marked().isEmpty());
}

TEST_F(CodeEditorTest, WordsAndTokenKindAtTheCaret)
{
    ASSERT_TRUE(m_editor.setLanguage(QStringLiteral("MiniSQL")));
    m_editor.setText(QStringLiteral("SELECT SUBSTR 'ab' 12 -- c\nx ("));
    struct Case
    {
        int line, col;
        const char *wordAtCaret;
        const char *before;
        int kind;
    };
    const Case cases[] = {
        { 0, 6, "SELECT", "SELECT", CodeEditor::TokenKeyword },
        { 0, 13, "SUBSTR", "SUBSTR", CodeEditor::TokenWord },
        { 0, 10, "SUBSTR", "SUB", CodeEditor::TokenWord },
        { 0, 17, "ab", "ab", CodeEditor::TokenString },
        { 0, 21, "12", "12", CodeEditor::TokenNumber },
        { 0, 26, "c", "c", CodeEditor::TokenComment },
        { 0, 7, "SUBSTR", "", CodeEditor::TokenNone },
        { 1, 3, "", "", CodeEditor::TokenOperator },
        { 0, 0, "SELECT", "", CodeEditor::TokenNone },
    };
    for (const Case &c : cases) {
        m_editor.setCaret(c.line, c.col);
        EXPECT_EQ(m_editor.wordAtCaret(), QString::fromUtf8(c.wordAtCaret)) << c.line << ":" << c.col;
        EXPECT_EQ(m_editor.wordBeforeCaret(), QString::fromUtf8(c.before)) << c.line << ":" << c.col;
        EXPECT_EQ(m_editor.tokenKindAtCaret(), c.kind) << c.line << ":" << c.col;
    }
    EXPECT_EQ(m_editor.wordAt(0, 9), QStringLiteral("SUBSTR"));
    EXPECT_EQ(m_editor.wordAt(0, 13), QString());
    // The built-in SQL language reports its own keywords too.
    ASSERT_TRUE(m_editor.setLanguage(QStringLiteral("SQL")));
    m_editor.setText(QStringLiteral("select foo"));
    m_editor.setCaret(0, 6);
    EXPECT_EQ(m_editor.tokenKindAtCaret(), CodeEditor::TokenKeyword);
    m_editor.setCaret(0, 10);
    EXPECT_EQ(m_editor.tokenKindAtCaret(), CodeEditor::TokenWord);
}

TEST_F(CodeEditorTest, KeyDownCarriesWindowsKeyCodesAndCharTypedComesBeforeInsertion)
{
    QSignalSpy keys(&m_editor, &CodeEditor::keyDown);
    QStringList textWhenTyped;
    QObject::connect(&m_editor, &CodeEditor::charTyped, &m_editor,
        [&](QChar c) { textWhenTyped.append(QString(c) + QLatin1Char('|') + m_editor.text()); });
    QTest::keyClick(&m_editor, Qt::Key_F4);
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys.at(0).at(0).toInt(), CodeEditor::KeyF4);
    EXPECT_EQ(m_editor.text(), QString());
    QTest::keyClicks(&m_editor, QStringLiteral("ab("));
    EXPECT_EQ(textWhenTyped, (QStringList { "a|", "b|a", "(|ab" }));
    EXPECT_EQ(m_editor.text(), QStringLiteral("ab("));
    EXPECT_EQ(keys.at(1).at(0).toInt(), int('A'));
}

TEST_F(CodeEditorTest, SelectionChangesAreReportedInLinesAndColumns)
{
    m_editor.setText(QStringLiteral("abc\ndéf"));
    m_editor.setCaret(1, 0);
    QSignalSpy spy(&m_editor, &CodeEditor::selectionRangeChanged);
    QTest::keyClick(&m_editor, Qt::Key_Right);
    QTest::keyClick(&m_editor, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).value<CodeRange>(), (CodeRange { 1, 1, 1, 1 }));
    EXPECT_EQ(spy.at(1).at(0).value<CodeRange>(), (CodeRange { 1, 1, 1, 2 }));
    EXPECT_EQ(m_editor.selectedText(), QStringLiteral("é"));
}

TEST_F(CodeEditorTest, CodeListOpensWithTheHandlersItemsAndFollowsTyping)
{
    int openings = 0;
    QStringList chosen;
    bool fill = true;
    QObject::connect(&m_editor, &CodeEditor::codeListOpening, &m_editor, [&](CodeList *list) {
        ++openings;
        if (!fill)
            return;
        list->addItem(QStringLiteral("Select all"), CodeList::ImageSnippet, 1);
        list->addItem(QStringLiteral("SUBSTR"), CodeList::ImageFunction, 0);
        list->addItem(QStringLiteral("SUBSTRING"), CodeList::ImageFunction, 0);
        list->addItem(QStringLiteral("SUM"), CodeList::ImageFunction, 0);
        list->setSelectedIndex(list->findItem(m_editor.wordBeforeCaret()));
    });
    QObject::connect(&m_editor, &CodeEditor::codeListChoice, &m_editor, [&](CodeList *list) {
        chosen.append(list->itemText(list->selectedIndex()));
        m_editor.replaceSelection(QStringLiteral("<") + chosen.last() + QStringLiteral(">"));
    });

    QTest::keyClicks(&m_editor, QStringLiteral("x su"));
    QTest::keyClick(&m_editor, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(m_editor.isCodeListVisible());
    EXPECT_EQ(m_editor.codeList()->count(), 4);
    EXPECT_EQ(m_editor.codeList()->selectedIndex(), 1);
    EXPECT_EQ(m_editor.codeList()->imageList().size(), 2);
    // Typing on narrows the choice; a letter that matches nothing selects nothing.
    QTest::keyClick(&m_editor, Qt::Key_M);
    EXPECT_EQ(m_editor.codeList()->selectedIndex(), 3);
    QTest::keyClick(&m_editor, Qt::Key_Backspace);
    QTest::keyClick(&m_editor, Qt::Key_Down);
    EXPECT_EQ(m_editor.codeList()->selectedIndex(), 2);
    QTest::keyClick(&m_editor, Qt::Key_Return);
    EXPECT_FALSE(m_editor.isCodeListVisible());
    EXPECT_EQ(chosen, QStringList { "SUBSTRING" });
    // The editor itself inserted nothing: only the handler's text went in.
    EXPECT_EQ(m_editor.text(), QStringLiteral("x su<SUBSTRING>"));

    // Escape closes without a choice; a blank typed closes as well.
    QTest::keyClick(&m_editor, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(m_editor.isCodeListVisible());
    QTest::keyClick(&m_editor, Qt::Key_Escape);
    EXPECT_FALSE(m_editor.isCodeListVisible());
    QTest::keyClick(&m_editor, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(&m_editor, Qt::Key_Space);
    EXPECT_FALSE(m_editor.isCodeListVisible());
    EXPECT_EQ(chosen.size(), 1);

    // An empty list is not shown.
    fill = false;
    QTest::keyClick(&m_editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(openings, 4);
    EXPECT_FALSE(m_editor.isCodeListVisible());
}

TEST_F(CodeEditorTest, CodeListFindsExactThenPrefixIgnoringCase)
{
    CodeList list;
    list.addItem(QStringLiteral("SUBSTRING"), 0, 0);
    list.addItem(QStringLiteral("substr"), 0, 0);
    list.addItem(QStringLiteral("Sum"), 1, 1);
    EXPECT_EQ(list.findItem(QStringLiteral("SUBSTR")), 1);
    EXPECT_EQ(list.findItem(QStringLiteral("sub")), 0);
    EXPECT_EQ(list.findItem(QStringLiteral("SUB"), false), -1);
    EXPECT_EQ(list.findItem(QStringLiteral("x")), -1);
    EXPECT_EQ(list.findItem(QString()), -1);
    list.setSelectedIndex(7);
    EXPECT_EQ(list.selectedIndex(), -1);
    EXPECT_EQ(list.itemData(2), 1);
    EXPECT_EQ(list.itemText(9), QString());
}

TEST_F(CodeEditorTest, TipArgumentSpansSkipNestingQuotesAndOptionBrackets)
{
    struct Case
    {
        const char *text;
        int n;
        const char *arg;
    };
    const Case cases[] = {
        { "SUBSTR(string, start, length)", 0, "string" },
        { "SUBSTR(string, start, length)", 2, "length" },
        { "SUBSTR(string, start, length)", 3, "" },
        { "SUBSTR(expression, start [, length])", 1, "start" },
        { "SUBSTR(expression, start [, length])", 2, "length" },
        { "F(g(a, b), 'x,y', c)", 0, "g(a, b)" },
        { "F(g(a, b), 'x,y', c)", 1, "'x,y'" },
        { "F(g(a, b), 'x,y', c)", 2, "c" },
        { "PI()", 0, "" },
        { "CURRENT DATE", 0, "" },
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        int s = 0, e = 0;
        CodeTip::argumentSpan(text, c.n, &s, &e);
        EXPECT_EQ(s < 0 ? QString() : text.mid(s, e - s), QString::fromUtf8(c.arg)) << c.text << " " << c.n;
    }
}

TEST_F(CodeEditorTest, TipIsFilledByTheHandlerAndFollowsItsArgument)
{
    int requests = 0;
    int kind = 3;
    QObject::connect(&m_editor, &CodeEditor::tipRequested, &m_editor, [&](CodeTip *tip) {
        ++requests;
        tip->setKind(kind);
    });
    QObject::connect(&m_editor, &CodeEditor::tipContent, &m_editor, [&](CodeTip *tip) {
        if (!tip->isFilled()) {
            tip->setText(QStringLiteral("FN(a, b, c)"));
            return;
        }
        const int commas = static_cast<int>(m_editor.text().count(QLatin1Char(',')));
        if (m_editor.text().endsWith(QLatin1Char(')')))
            tip->close();
        else
            tip->setHighlightedArgument(commas);
    });
    auto active = [&] { return m_editor.SendScintilla(QsciScintilla::SCI_CALLTIPACTIVE) != 0; };

    QTest::keyClicks(&m_editor, QStringLiteral("fn"));
    m_editor.executeCommand(CodeEditor::CmdFunctionTip);
    EXPECT_EQ(requests, 1);
    ASSERT_TRUE(m_editor.isTipVisible());
    EXPECT_TRUE(active());
    EXPECT_EQ(m_editor.tip().text(), QStringLiteral("FN(a, b, c)"));
    QTest::keyClicks(&m_editor, QStringLiteral("(1,"));
    EXPECT_EQ(m_editor.tip().highlightedArgument(), 1);
    // Keys that make Scintilla drop its tip do not end ours; the handler decides.
    QTest::keyClick(&m_editor, Qt::Key_Return);
    EXPECT_TRUE(active());
    QTest::keyClicks(&m_editor, QStringLiteral("2,"));
    EXPECT_EQ(m_editor.tip().highlightedArgument(), 2);
    QTest::keyClick(&m_editor, Qt::Key_Escape);
    EXPECT_FALSE(m_editor.isTipVisible());
    EXPECT_FALSE(active());

    m_editor.executeCommand(CodeEditor::CmdFunctionTip);
    ASSERT_TRUE(m_editor.isTipVisible());
    QTest::keyClicks(&m_editor, QStringLiteral("3)"));
    EXPECT_FALSE(m_editor.isTipVisible());
    EXPECT_FALSE(active());

    // A request answered 0 leaves the tip that is up alone.
    m_editor.executeCommand(CodeEditor::CmdFunctionTip);
    ASSERT_TRUE(m_editor.isTipVisible());
    m_editor.setText(QStringLiteral("fn(1"));
    m_editor.setCaret(0, 4);
    kind = 0;
    m_editor.executeCommand(CodeEditor::CmdFunctionTip);
    EXPECT_EQ(requests, 4);
    EXPECT_FALSE(m_editor.isTipVisible()); // setText took it down
}

TEST_F(CodeEditorTest, FindAndReplace)
{
    m_editor.setText(QStringLiteral("select a from t;\nSELECT b FROM selection;\nselect c"));
    m_editor.setCaret(0, 0);
    EXPECT_TRUE(m_editor.findNext(QStringLiteral("SELECT")));
    EXPECT_EQ(m_editor.selectionRange(), (CodeRange { 0, 0, 0, 6 }));
    CodeEditor::FindOptions o;
    o.matchCase = true;
    EXPECT_TRUE(m_editor.findNext(QStringLiteral("SELECT"), o));
    EXPECT_EQ(m_editor.selectionRange(), (CodeRange { 1, 0, 1, 6 }));
    EXPECT_FALSE(m_editor.findNext(QStringLiteral("SELECTX"), o));
    o = {};
    o.wholeWord = true;
    EXPECT_TRUE(m_editor.findNext(QStringLiteral("select"), o));
    EXPECT_EQ(m_editor.selectionRange(), (CodeRange { 2, 0, 2, 6 }));
    // Wraps to the start.
    EXPECT_TRUE(m_editor.findNext(QStringLiteral("select"), o));
    EXPECT_EQ(m_editor.selectionRange(), (CodeRange { 0, 0, 0, 6 }));
    o.backwards = true;
    EXPECT_TRUE(m_editor.findNext(QStringLiteral("select"), o));
    EXPECT_EQ(m_editor.selectionRange(), (CodeRange { 2, 0, 2, 6 }));

    o = {};
    o.wholeWord = true;
    m_editor.setCaret(0, 0);
    m_editor.findNext(QStringLiteral("select"), o);
    EXPECT_TRUE(m_editor.replaceCurrent(QStringLiteral("select"), QStringLiteral("VALUES"), o));
    EXPECT_EQ(m_editor.lineText(0), QStringLiteral("VALUES a from t;"));
    EXPECT_EQ(m_editor.selectionRange(), (CodeRange { 1, 0, 1, 6 })); // the next one is selected

    EXPECT_EQ(m_editor.replaceAll(QStringLiteral("select"), QStringLiteral("sel"), o), 2);
    EXPECT_EQ(m_editor.text(), QStringLiteral("VALUES a from t;\nsel b FROM selection;\nsel c"));
    o.regExp = true;
    o.wholeWord = false;
    EXPECT_EQ(m_editor.replaceAll(QStringLiteral("[abc]\\b"), QStringLiteral("x"), o), 3);
    EXPECT_EQ(m_editor.text(), QStringLiteral("VALUES x from t;\nsel x FROM selection;\nsel x"));
    // One replace-all is one undo step.
    m_editor.undo();
    EXPECT_EQ(m_editor.text(), QStringLiteral("VALUES a from t;\nsel b FROM selection;\nsel c"));
    m_editor.redo();
    EXPECT_EQ(m_editor.lineText(2), QStringLiteral("sel x"));
    EXPECT_EQ(m_editor.replaceAll(QString(), QStringLiteral("x")), 0);
}

TEST_F(CodeEditorTest, FindAndReplaceCommandsOpenTheDialog)
{
    m_editor.setText(QStringLiteral("alpha beta alpha"));
    m_editor.setCaret(0, 2);
    m_editor.executeCommand(CodeEditor::CmdFind);
    CodeEditorFindDialog *dlg = m_editor.findDialog();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->replaceMode());
    auto *txtFind = dlg->findChild<QLineEdit *>(QStringLiteral("txtFind"));
    ASSERT_NE(txtFind, nullptr);
    EXPECT_EQ(txtFind->text(), QStringLiteral("alpha"));
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cmdFindNext")), Qt::LeftButton);
    EXPECT_EQ(m_editor.selectionRange(), (CodeRange { 0, 11, 0, 16 }));

    m_editor.executeCommand(CodeEditor::CmdReplace);
    EXPECT_TRUE(dlg->replaceMode());
    dlg->findChild<QLineEdit *>(QStringLiteral("txtReplace"))->setText(QStringLiteral("gamma"));
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cmdReplaceAll")), Qt::LeftButton);
    EXPECT_EQ(m_editor.text(), QStringLiteral("gamma beta gamma"));
    m_editor.executeCommand(CodeEditor::CmdFindReplace);
    EXPECT_TRUE(dlg->replaceMode());
    txtFind->setText(QStringLiteral("zeta"));
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cmdFindNext")), Qt::LeftButton);
    EXPECT_TRUE(dlg->statusText().contains(QStringLiteral("zeta")));
}

TEST_F(CodeEditorTest, EditCommandsUndoRedoAndClipboard)
{
    QTest::keyClicks(&m_editor, QStringLiteral("select 1"));
    m_editor.selectAll();
    m_editor.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select 1"));
    m_editor.setSelectionRange(CodeRange { 0, 0, 0, 7 });
    m_editor.cut();
    EXPECT_EQ(m_editor.text(), QStringLiteral("1"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select "));
    m_editor.setCaret(0, 1);
    m_editor.paste();
    EXPECT_EQ(m_editor.text(), QStringLiteral("1select "));
    m_editor.undo();
    EXPECT_EQ(m_editor.text(), QStringLiteral("1"));
    m_editor.undo();
    EXPECT_EQ(m_editor.text(), QStringLiteral("select 1"));
    m_editor.redo();
    m_editor.redo();
    EXPECT_EQ(m_editor.text(), QStringLiteral("1select "));
}

TEST_F(CodeEditorTest, RecordedMacroReplaysTheKeystrokes)
{
    m_editor.setText(QStringLiteral("a\nb\nc"));
    m_editor.setCaret(0, 0);
    m_editor.executeCommand(CodeEditor::CmdRecordMacro);
    EXPECT_TRUE(m_editor.isRecordingMacro());
    QTest::keyClicks(&m_editor, QStringLiteral("-- "));
    QTest::keyClick(&m_editor, Qt::Key_Down);
    QTest::keyClick(&m_editor, Qt::Key_Home);
    m_editor.executeCommand(CodeEditor::CmdRecordMacro);
    EXPECT_FALSE(m_editor.isRecordingMacro());
    ASSERT_TRUE(m_editor.hasMacro());
    m_editor.executeCommand(CodeEditor::CmdPlayMacro);
    m_editor.playMacro();
    EXPECT_EQ(m_editor.text(), QStringLiteral("-- a\n-- b\n-- c"));
}

TEST_F(CodeEditorTest, FilesLoadAndSaveAndClearTheModifiedFlag)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script.sql"));
    QTest::keyClicks(&m_editor, QStringLiteral("SELECT '"));
    m_editor.replaceSelection(QStringLiteral("é'"));
    EXPECT_TRUE(m_editor.isModified());
    ASSERT_TRUE(m_editor.saveFile(path)) << m_editor.lastError().toStdString();
    EXPECT_FALSE(m_editor.isModified());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("SELECT '\xc3\xa9'"));
    f.close();

    CodeEditor other;
    ASSERT_TRUE(other.openFile(path));
    EXPECT_EQ(other.text(), QStringLiteral("SELECT 'é'"));
    EXPECT_FALSE(other.isModified());
    EXPECT_FALSE(other.isUndoAvailable());

    // A file in a single-byte code page still loads.
    QFile latin(dir.filePath(QStringLiteral("old.sql")));
    ASSERT_TRUE(latin.open(QIODevice::WriteOnly));
    latin.write("-- M\xfcller");
    latin.close();
    ASSERT_TRUE(other.openFile(latin.fileName()));
    EXPECT_EQ(other.text(), QStringLiteral("-- Müller"));

    EXPECT_FALSE(other.openFile(dir.filePath(QStringLiteral("missing.sql"))));
    EXPECT_TRUE(other.lastError().contains(QStringLiteral("missing.sql")));
    EXPECT_FALSE(other.saveFile(dir.filePath(QStringLiteral("no/such/folder/x.sql"))));
    EXPECT_EQ(other.text(), QStringLiteral("-- Müller"));
}

// A file's lines keep their one line end when lines are typed into it: the SQL
// editor, the code window and the routine editor all open files here.
TEST_F(CodeEditorTest, LinesTypedIntoAFileEndAsItsOwnLines)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QByteArray typedEnd;
    };
    const Case cases[] = {
        { "LF", "select 1\nfrom t", "\n" },
        { "CR LF", "select 1\r\nfrom t", "\r\n" },
        { "CR", "select 1\rfrom t", "\r" },
        { "mixed: the first line end counts", "select 1\r\nfrom t\nwhere x", "\r\n" },
        { "no line end", "select 1", "\n" },
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("lines.sql"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        CodeEditor editor;
        // A previous text's line end must not stay.
        editor.setEolMode(c.typedEnd == "\n" ? QsciScintilla::EolWindows : QsciScintilla::EolUnix);
        ASSERT_TRUE(editor.openFile(path)) << editor.lastError().toStdString();
        editor.setCursorPosition(editor.lines() - 1, editor.text(editor.lines() - 1).size());
        QTest::keyClick(&editor, Qt::Key_Return);
        QTest::keyClicks(&editor, QStringLiteral("x"));
        ASSERT_TRUE(editor.saveFile(path)) << editor.lastError().toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes + c.typedEnd + "x");
        f.close();
    }
}

TEST_F(CodeEditorTest, ASaveOnAFullDiskKeepsTheOldFileAndTheModifiedText)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = disk.filePath(QStringLiteral("script.sql"));
    const QByteArray old("SELECT 1 FROM SYSIBM.SYSDUMMY1");
    ASSERT_TRUE(writeAll(path, old));
    ASSERT_TRUE(m_editor.openFile(path));

    // Twice the size of the disk: the new copy cannot fit beside the old one.
    const QString big = QStringLiteral("-- %1\n").arg(QString(70, QLatin1Char('x'))).repeated(1800);
    m_editor.setText(big);
    ASSERT_TRUE(m_editor.isModified());
    EXPECT_FALSE(m_editor.saveFile(path));
    EXPECT_TRUE(m_editor.lastError().contains(path)) << m_editor.lastError().toStdString();
    EXPECT_TRUE(m_editor.lastError().contains(QStringLiteral("space"), Qt::CaseInsensitive))
        << m_editor.lastError().toStdString();
    EXPECT_EQ(readAll(path), old);
    EXPECT_TRUE(m_editor.isModified());
    EXPECT_EQ(m_editor.text(), big);
    // Nothing of the failed copy is left to fill the disk.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList { QStringLiteral("script.sql") });

    m_editor.setText(QStringLiteral("SELECT 2"));
    ASSERT_TRUE(m_editor.saveFile(path)) << m_editor.lastError().toStdString();
    EXPECT_EQ(readAll(path), QByteArray("SELECT 2"));
    EXPECT_FALSE(m_editor.isModified());
}

TEST_F(CodeEditorTest, FilesAreWrittenBackInTheEncodingTheyWereReadIn)
{
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    QByteArray mixed("-- caf\xc3\xa9 ");
    mixed.append('\0');
    mixed.append(" \xe2\x82\xac");
    const struct
    {
        const char *name;
        QByteArray bytes;
        CodeEditor::FileEncoding encoding;
    } cases[] = {
        { "every byte of a single-byte code page", everyByte, CodeEditor::Windows1252 },
        { "Windows-1252 punctuation", QByteArray("-- \x93quoted\x94 \x80 5 \x85\r\n"), CodeEditor::Windows1252 },
        { "UTF-8 with a zero byte", mixed, CodeEditor::Utf8 },
        { "UTF-8 with a byte order mark", QByteArray("\xef\xbb\xbfSELECT '\xc3\xbc'\r\n"), CodeEditor::Utf8Bom },
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("in.sql"));
        ASSERT_TRUE(writeAll(path, c.bytes));
        CodeEditor editor;
        ASSERT_TRUE(editor.openFile(path)) << editor.lastError().toStdString();
        EXPECT_EQ(editor.fileEncoding(), c.encoding);
        EXPECT_FALSE(editor.isModified());
        const QString out = dir.filePath(QStringLiteral("out.sql"));
        ASSERT_TRUE(editor.saveFile(out)) << editor.lastError().toStdString();
        EXPECT_EQ(readAll(out), c.bytes);
    }

    // Windows-1252 reads 0x80 as the euro sign, 0x93/0x94 as curly quotes.
    const QString path = dir.filePath(QStringLiteral("cp.sql"));
    ASSERT_TRUE(writeAll(path, QByteArray("\x80\x93x\x94\xfc")));
    ASSERT_TRUE(m_editor.openFile(path));
    EXPECT_EQ(m_editor.text(), QString::fromUtf8("\u20ac\u201cx\u201d\u00fc"));
    EXPECT_TRUE(m_editor.fileEncodingHoldsText());
}

TEST_F(CodeEditorTest, TextTheFileEncodingCannotHoldIsNotSavedUntilTheEncodingChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.sql"));
    const QByteArray old("-- M\xfcller \x80");
    ASSERT_TRUE(writeAll(path, old));
    ASSERT_TRUE(m_editor.openFile(path));
    ASSERT_EQ(m_editor.fileEncoding(), CodeEditor::Windows1252);
    m_editor.setCaret(0, 0);
    m_editor.replaceSelection(QString::fromUtf8("\u65e5 "));
    EXPECT_FALSE(m_editor.fileEncodingHoldsText());
    EXPECT_FALSE(m_editor.saveFile(path));
    EXPECT_TRUE(m_editor.lastError().contains(QStringLiteral("Windows-1252"))) << m_editor.lastError().toStdString();
    EXPECT_EQ(readAll(path), old);
    EXPECT_TRUE(m_editor.isModified());

    m_editor.setFileEncoding(CodeEditor::Utf8);
    EXPECT_TRUE(m_editor.fileEncodingHoldsText());
    ASSERT_TRUE(m_editor.saveFile(path)) << m_editor.lastError().toStdString();
    EXPECT_EQ(readAll(path), QByteArray("\xe6\x97\xa5 -- M\xc3\xbcller \xe2\x82\xac"));
    EXPECT_FALSE(m_editor.isModified());
}

TEST_F(CodeEditorTest, PrintLinesCarryTheStylesOfTheText)
{
    ASSERT_TRUE(m_editor.setLanguage(QStringLiteral("MiniSQL")));
    m_editor.setText(QStringLiteral("SELECT x -- c\n\nFROM 'é'"));
    const auto all = m_editor.printLines();
    ASSERT_EQ(all.size(), 3);
    ASSERT_EQ(all[0].size(), 5);
    EXPECT_EQ(all[0][0].text, QStringLiteral("SELECT"));
    EXPECT_TRUE(all[0][0].font.bold());
    EXPECT_EQ(all[0][0].foreground, m_editor.lexer()->color(CodeEditorLexer::Keyword));
    EXPECT_EQ(all[0][4].text, QStringLiteral("-- c"));
    EXPECT_EQ(all[0][4].foreground, m_editor.lexer()->color(CodeEditorLexer::Comment));
    EXPECT_TRUE(all[1].isEmpty());
    EXPECT_EQ(all[2].last().text, QStringLiteral("'é'"));

    m_editor.setSelectionRange(CodeRange { 2, 1, 2, 2 });
    const auto sel = m_editor.printLines(true);
    ASSERT_EQ(sel.size(), 1);
    EXPECT_EQ(sel[0][0].text, QStringLiteral("FROM"));
}

TEST_F(CodeEditorTest, AControlDroppedOnTheEditorIsReported)
{
    QSignalSpy spy(&m_editor, &CodeEditor::controlDropped);
    QMimeData control;
    control.setData(QLatin1String(CodeEditor::ControlMimeType), QByteArray("ABC"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &control, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_editor.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &control, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_editor.viewport(), &drop);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("ABC"));
    EXPECT_EQ(m_editor.text(), QString());
}

} // namespace
