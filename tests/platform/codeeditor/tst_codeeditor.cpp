/*
 * Exercises CodeEditor, a QScintilla editor (it answers SendScintilla), through the CodeEditorTest
 * fixture's m_editor and its styleMap helper. The tests cover language lookup and registration,
 * per-character styling and folding, line and column addressing in QString characters, the single
 * marked line, and word and token queries at the caret. Key and selection signals, the code list
 * and the function tip are checked too; both are filled by handlers connected to the editor's
 * signals. A custom CodeTextReader shows that an edit restyles only what changed and still matches
 * a fresh reading of the whole text. Expected style maps have one character per text character,
 * and several tests force a full colouring with SCI_COLOURISE before reading styles or fold
 * levels.
 */
#include "tst_codeeditor_helpers.h"

#include <QFontMetricsF>

namespace {

TEST_F(CodeEditorTest, LanguagesAreFoundByNameAndAnUnknownNameChangesNothing)
{
    // Every built-in name has to be accepted and give a lexer.
    for (const QString &name : CodeEditor::builtInLanguages()) {
        EXPECT_TRUE(m_editor.setLanguage(name)) << name.toStdString();
        EXPECT_EQ(m_editor.languageName(), name);
        EXPECT_NE(m_editor.lexer(), nullptr);
    }
    // Lower-case minisql is accepted although other tests use MiniSQL, so names are matched
    // without case, and languageName gives the spelling passed in.
    EXPECT_TRUE(m_editor.setLanguage(QStringLiteral("minisql")));
    EXPECT_EQ(m_editor.languageName(), QStringLiteral("minisql"));
    // An unknown name returns false and leaves the previous language in place.
    EXPECT_FALSE(m_editor.setLanguage(QStringLiteral("COBOL")));
    EXPECT_EQ(m_editor.languageName(), QStringLiteral("minisql"));
}

TEST_F(CodeEditorTest, ARegistrationLastsAsLongAsItsGlobalsObject)
{
    {
        // The registration lives as long as local; findLanguage is static and finds it under TEMP,
        // so lookup here ignores case too.
        CodeEditorGlobals local;
        local.registerLanguage(QStringLiteral("Temp"), miniSql());
        EXPECT_TRUE(CodeEditorGlobals::findLanguage(QStringLiteral("TEMP")));
        EXPECT_TRUE(m_editor.setLanguage(QStringLiteral("Temp")));
    }
    // With local destroyed the name is gone for lookups and for setLanguage.
    EXPECT_FALSE(CodeEditorGlobals::findLanguage(QStringLiteral("Temp")));
    EXPECT_FALSE(m_editor.setLanguage(QStringLiteral("Temp")));
    // An editor that already uses it keeps its colouring.
    m_editor.setText(QStringLiteral("SELECT"));
    // All six characters get one style, so the lexer already set from Temp keeps working.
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
    // Each map is as long as its text, e.g. 15 for "select a FROM t". The cases cover a doubled
    // quote inside a string, two-character operators, GROUP  BY styled as one run including its
    // two blanks, exponent numbers, and words that only begin like a listed word.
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
    // Fetch and Select get a different style from fetch and SELECT, so this language matches by
    // exact spelling.
    EXPECT_EQ(styleMap(), QStringLiteral("KKKKK.iiiii.KKKKKK.KKKKKK.iiiiii.KKKKKK.KKK.KKKKKK"));
    m_editor.setText(QStringLiteral("// note\n\"a\\\"b\" 'c'"));
    EXPECT_EQ(styleMap(0), QStringLiteral("CCCCCCC"));
    // The string "a\"b" is six characters with the escaped quote inside it, then a blank and the
    // three-character 'c'.
    EXPECT_EQ(styleMap(1), QStringLiteral("SSSSSS.SSS"));
}

TEST_F(CodeEditorTest, BasicHasItsOwnWordListLexer)
{
    ASSERT_TRUE(m_editor.setLanguage(QStringLiteral("Basic")));
    m_editor.setText(QStringLiteral("Dim s As String ' note"));
    // The apostrophe starts a run of one style to the end of the line.
    EXPECT_EQ(styleMap(), QStringLiteral("KKK.i.KK.KKKKKK.CCCCCC"));
}

TEST_F(CodeEditorTest, ScopeWordsFold)
{
    ASSERT_TRUE(m_editor.setLanguage(QStringLiteral("MiniSQL")));
    m_editor.setText(QStringLiteral("BEGIN\n  IF x\n  END IF\nEND\n"));
    // Fold levels are set while styling, so the whole text is coloured before they are read.
    m_editor.SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1L);
    auto level
        = [&](int line) { return static_cast<int>(m_editor.SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, line)); };
    EXPECT_TRUE(level(0) & QsciScintilla::SC_FOLDLEVELHEADERFLAG);
    EXPECT_TRUE(level(1) & QsciScintilla::SC_FOLDLEVELHEADERFLAG);
    // END IF is two levels above base, inside BEGIN and IF; END is one above, and the empty last
    // line is back at base.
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
    // Column 11 is just after the third of the three non-ASCII characters, before the closing
    // quote.
    m_editor.insertTextAt(0, 11, QStringLiteral("ß"));
    EXPECT_EQ(m_editor.lineText(0), QStringLiteral("SELECT 'Äü€ß' AS x"));
    m_editor.setSelectionRange(CodeRange { 0, 9, 1, 0 }, false);
    m_editor.replaceSelection(QStringLiteral("—"));
    EXPECT_EQ(m_editor.text(), QStringLiteral("SELECT 'Ä—WHERE y = '😀z'"));
}

TEST_F(CodeEditorTest, OneMarkedLineThatMovesWithTheText)
{
    m_editor.setText(QStringLiteral("a\nb\nc\nd"));
    // -1 stands for no marked line.
    EXPECT_EQ(m_editor.markedLine(), -1);
    m_editor.setMarkedLine(2);
    EXPECT_EQ(m_editor.markedLine(), 2);
    m_editor.setMarkedLine(1);
    EXPECT_EQ(m_editor.markedLine(), 1);
    // Moving the mark leaves no marker on its former line.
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
    // Collects every line with any marker, so a stray second marker would show up.
    const auto marked = [this] {
        QList<int> at;
        for (int l = 0; l < m_editor.lines(); ++l)
            if (m_editor.markersAtLine(l) != 0)
                at << l;
        return at;
    };
    // The order jumps forward and back so that each move must drop the old marker wherever it was.
    for (int l : { 0, 1, 150, 299, 7 }) {
        m_editor.setMarkedLine(l);
        EXPECT_EQ(marked(), QList<int> { l });
        EXPECT_EQ(m_editor.markedLine(), l);
    }
    m_editor.setText(lines.mid(0, 20).join(QLatin1Char('\n')));
    // Replacing the text clears the mark.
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
    // Unlike wordAtCaret at column 13, wordAt reads the character at the column, here the blank
    // after SUBSTR, and finds no word.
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
    // Each key press is recorded with its arguments so the key code can be read back.
    QSignalSpy keys(&m_editor, &CodeEditor::keyDown);
    QStringList textWhenTyped;
    QObject::connect(&m_editor, &CodeEditor::charTyped, &m_editor,
        [&](QChar c) { textWhenTyped.append(QString(c) + QLatin1Char('|') + m_editor.text()); });
    QTest::keyClick(&m_editor, Qt::Key_F4);
    ASSERT_EQ(keys.count(), 1);
    // F4 reaches the signal as the editor's own key constant and inserts nothing.
    EXPECT_EQ(keys.at(0).at(0).toInt(), CodeEditor::KeyF4);
    EXPECT_EQ(m_editor.text(), QString());
    QTest::keyClicks(&m_editor, QStringLiteral("ab("));
    // Each entry lacks its own character, so charTyped fires before insertion.
    EXPECT_EQ(textWhenTyped, (QStringList { "a|", "b|a", "(|ab" }));
    EXPECT_EQ(m_editor.text(), QStringLiteral("ab("));
    // Typing lower-case a reports int('A'), the upper-case letter as key code.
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
    // A plain Right gives an empty range at column 1; Shift+Right then extends it one column over
    // é.
    EXPECT_EQ(spy.at(0).at(0).value<CodeRange>(), (CodeRange { 1, 1, 1, 1 }));
    EXPECT_EQ(spy.at(1).at(0).value<CodeRange>(), (CodeRange { 1, 1, 1, 2 }));
    EXPECT_EQ(m_editor.selectedText(), QStringLiteral("é"));
}

TEST_F(CodeEditorTest, CodeListOpensWithTheHandlersItemsAndFollowsTyping)
{
    int openings = 0;
    QStringList chosen;
    bool fill = true;
    // Opening calls this handler, which fills four items with two image kinds and selects whatever
    // matches the word before the caret; with fill false it adds nothing.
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
    // The word before the caret is "su"; no item equals it, so the first prefix match ignoring
    // case, SUBSTR at index 1, is selected.
    EXPECT_EQ(m_editor.codeList()->selectedIndex(), 1);
    EXPECT_EQ(m_editor.codeList()->imageList().size(), 2);
    // Typing on narrows the choice; a letter that matches nothing selects nothing.
    QTest::keyClick(&m_editor, Qt::Key_M);
    // The word is now "sum", which matches SUM, index 3.
    EXPECT_EQ(m_editor.codeList()->selectedIndex(), 3);
    QTest::keyClick(&m_editor, Qt::Key_Backspace);
    QTest::keyClick(&m_editor, Qt::Key_Down);
    // Backspace returns to "su" and Down moves the selection from SUBSTR to SUBSTRING.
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
    // Escape and the typed blank fired no choice.
    EXPECT_EQ(chosen.size(), 1);

    // An empty list is not shown.
    fill = false;
    QTest::keyClick(&m_editor, Qt::Key_Space, Qt::ControlModifier);
    // Four openings: the first, the one closed by Escape, the one closed by a blank, and this
    // empty one; the handler runs even though nothing is shown.
    EXPECT_EQ(openings, 4);
    EXPECT_FALSE(m_editor.isCodeListVisible());
}

TEST_F(CodeEditorTest, CodeListFindsExactThenPrefixIgnoringCase)
{
    CodeList list;
    list.addItem(QStringLiteral("SUBSTRING"), 0, 0);
    list.addItem(QStringLiteral("substr"), 0, 0);
    list.addItem(QStringLiteral("Sum"), 1, 1);
    // The exact match "substr" (index 1), ignoring case, wins over the earlier prefix match
    // SUBSTRING.
    EXPECT_EQ(list.findItem(QStringLiteral("SUBSTR")), 1);
    EXPECT_EQ(list.findItem(QStringLiteral("sub")), 0);
    // With false, "SUB" finds nothing although SUBSTRING starts with it in the same case, so the
    // flag turns off prefix matching.
    EXPECT_EQ(list.findItem(QStringLiteral("SUB"), false), -1);
    EXPECT_EQ(list.findItem(QStringLiteral("x")), -1);
    EXPECT_EQ(list.findItem(QString()), -1);
    list.setSelectedIndex(7);
    // An index outside the list leaves no selection.
    EXPECT_EQ(list.selectedIndex(), -1);
    EXPECT_EQ(list.itemData(2), 1);
    // Text of an index past the end is empty rather than an error.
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
    // Arguments count from 0. Commas inside nested parentheses, quotes and an option bracket do
    // not split; "[, length]" still makes length argument 2. Past the last argument, in empty
    // parentheses or with no parentheses, there is none.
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
        // A negative start is read as no argument found.
        EXPECT_EQ(s < 0 ? QString() : text.mid(s, e - s), QString::fromUtf8(c.arg)) << c.text << " " << c.n;
    }
}

TEST_F(CodeEditorTest, TipIsFilledByTheHandlerAndFollowsItsArgument)
{
    int requests = 0;
    int kind = 3;
    // Each request is counted and answered with the current kind; kind 0 is used at the end.
    QObject::connect(&m_editor, &CodeEditor::tipRequested, &m_editor, [&](CodeTip *tip) {
        ++requests;
        tip->setKind(kind);
    });
    // The first content call, before the tip is filled, sets its text; later calls close it once
    // the text ends in ")" and otherwise highlight argument number = commas typed so far.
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
    // Queries Scintilla's own call tip, separately from the editor's isTipVisible.
    auto active = [&] { return m_editor.SendScintilla(QsciScintilla::SCI_CALLTIPACTIVE) != 0; };

    QTest::keyClicks(&m_editor, QStringLiteral("fn"));
    m_editor.executeCommand(CodeEditor::CmdFunctionTip);
    EXPECT_EQ(requests, 1);
    ASSERT_TRUE(m_editor.isTipVisible());
    EXPECT_TRUE(active());
    EXPECT_EQ(m_editor.tip().text(), QStringLiteral("FN(a, b, c)"));
    QTest::keyClicks(&m_editor, QStringLiteral("(1,"));
    // "(1," brings one comma, so argument 1 is highlighted.
    EXPECT_EQ(m_editor.tip().highlightedArgument(), 1);
    // Keys that make Scintilla drop its tip do not end ours; the handler decides.
    QTest::keyClick(&m_editor, Qt::Key_Return);
    EXPECT_TRUE(active());
    QTest::keyClicks(&m_editor, QStringLiteral("2,"));
    // "2," makes two commas in all, so argument 2.
    EXPECT_EQ(m_editor.tip().highlightedArgument(), 2);
    QTest::keyClick(&m_editor, Qt::Key_Escape);
    // Escape ends both the editor's tip and Scintilla's.
    EXPECT_FALSE(m_editor.isTipVisible());
    EXPECT_FALSE(active());

    m_editor.executeCommand(CodeEditor::CmdFunctionTip);
    ASSERT_TRUE(m_editor.isTipVisible());
    QTest::keyClicks(&m_editor, QStringLiteral("3)"));
    // The typed ")" makes the handler close the tip.
    EXPECT_FALSE(m_editor.isTipVisible());
    EXPECT_FALSE(active());

    // A request answered 0 leaves the tip that is up alone.
    m_editor.executeCommand(CodeEditor::CmdFunctionTip);
    ASSERT_TRUE(m_editor.isTipVisible());
    m_editor.setText(QStringLiteral("fn(1"));
    m_editor.setCaret(0, 4);
    kind = 0;
    m_editor.executeCommand(CodeEditor::CmdFunctionTip);
    // Four requests: the three earlier executeCommand calls and this one.
    EXPECT_EQ(requests, 4);
    EXPECT_FALSE(m_editor.isTipVisible()); // setText took it down
}

} // namespace

namespace {

// A reader of a made-up language: "<" opens a string that ">" closes, over
// lines; it can start again after each ";" outside one. It counts the text
// it is given.
class AngleReader : public CodeTextReader
{
public:
    // Every resume point reports state 0, so a reading can also start from the beginning in that
    // state.
    int startState() const override { return 0; }
    // Scans for "<", reports a String region up to and including the next ">" and jumps past it;
    // each ";" outside a region reports a resume point just after it; always returns true.
    bool read(const QString &text, int, Sink &sink) const override
    {
        // Counts every character handed in, so the last test can see how much text was read.
        characters += text.size();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('<')) {
                const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
                // Without a closing ">" the region runs to the end of the text given, which is how
                // a string continues over lines.
                const qsizetype end = close < 0 ? text.size() : close + 1;
                sink.region({ i, end, Kind::String });
                // The loop's ++i then lands on end, the first character after the region.
                i = end - 1;
            } else if (text.at(i) == QLatin1Char(';')) {
                sink.resume({ i + 1, 0 });
            }
        }
        return true;
    }
    // mutable because read is const but has to update the count.
    mutable qsizetype characters = 0;
};

} // namespace

// A reader decides what is a string: the lexer colours only the code between
// its regions by the language's words, and after an edit it reads again only
// from the last place the reader can start from before it, so that the colours
// always equal a fresh reading of the whole text.
TEST_F(CodeEditorTest, AReadersRegionsColourTheTextAndEditsReadOnlyWhatChanged)
{
    ASSERT_TRUE(m_editor.setLanguage(QStringLiteral("MiniSQL")));
    auto reader = std::make_shared<AngleReader>();
    m_editor.setTextReader(reader);
    m_editor.setText(QStringLiteral("SELECT <a; 'b> FROM t; -- x\nWHERE <c\nd> 'e';"));
    // Quotes and "--" are the reader's to read, and it reads neither.
    EXPECT_EQ(styleMap(0), QStringLiteral("KKKKKK.SSSSSSS.KKKK.i.....i"));
    EXPECT_EQ(styleMap(1), QStringLiteral("KKKKK.SS"));
    EXPECT_EQ(styleMap(2), QStringLiteral("SS..i.."));

    // Edits anywhere, each against a fresh editor reading the whole new text.
    CodeEditor fresh;
    // The reference editor gets its own reader so its reading shares nothing with m_editor's.
    fresh.setTextReader(std::make_shared<AngleReader>());
    ASSERT_TRUE(fresh.setLanguage(QStringLiteral("MiniSQL")));
    // Colours the whole text and turns each position's style number into one character, so two
    // editors compare as byte strings.
    const auto styles = [](CodeEditor &e) {
        e.SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1L);
        QByteArray out;
        const int n = static_cast<int>(e.SendScintilla(QsciScintilla::SCI_GETLENGTH));
        for (int p = 0; p < n; ++p)
            out += char('0' + e.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(p)));
        return out;
    };
    const char *inserts[] = { "<", ">", ";", "x;<", "\n", ">;" };
    // A fixed seed makes the 60 edits the same on every run.
    unsigned seed = 7;
    for (int round = 0; round < 60; ++round) {
        seed = seed * 1103515245u + 12345u;
        const int length = static_cast<int>(m_editor.SendScintilla(QsciScintilla::SCI_GETLENGTH));
        const int at = length ? int(seed % unsigned(length)) : 0;
        // Every third round deletes one character, never the last one; the others insert a
        // fragment of "<", ">", ";" or a line break at the chosen position.
        if (round % 3 == 2 && at + 1 < length) {
            m_editor.SendScintilla(QsciScintilla::SCI_DELETERANGE, static_cast<unsigned long>(at), 1L);
        } else {
            // Bits above the low eight of the seed choose among the six fragments.
            const QByteArray text(inserts[(seed >> 8) % std::size(inserts)]);
            m_editor.SendScintilla(QsciScintilla::SCI_INSERTTEXT, static_cast<unsigned long>(at), text.constData());
        }
        fresh.setText(m_editor.text());
        // ASSERT stops at the first mismatch and prints the text that caused it.
        ASSERT_EQ(styles(m_editor), styles(fresh)) << "after round " << round << ": " << m_editor.text().toStdString();
    }

    // A long text is read as far as it is shown, not to its end.
    QString longText;
    // 20000 lines make a text far longer than the visible part of the editor.
    for (int i = 0; i < 20000; ++i)
        longText += QStringLiteral("SELECT <a> FROM t%1;\n").arg(i);
    reader->characters = 0;
    m_editor.setText(longText);
    // Painting and processing events let the editor style what it shows before the counts are
    // read.
    m_editor.repaint();
    QApplication::processEvents();
    auto *lexer = qobject_cast<CodeEditorLexer *>(m_editor.lexer());
    ASSERT_NE(lexer, nullptr);
    EXPECT_GT(reader->characters, 0);
    // Less than half the characters read shows that styling stopped near the visible part.
    EXPECT_LT(reader->characters, longText.size() / 2);
    EXPECT_LT(lexer->readTo(), int(longText.size()) / 2);
}

// QScintilla measures each run of one style with Qt's automatic paragraph
// direction and paints it left to right: a run that begins with a
// right-to-left letter measured as a right-to-left paragraph, its end at its
// start, and the text after it was painted over it. Every run now takes its
// width as painted.
TEST_F(CodeEditorTest, RightToLeftTextTakesItsWidth)
{
    ASSERT_TRUE(m_editor.setLanguage(QStringLiteral("MiniSQL")));
    // Columns 7 to 17 hold the quoted literal, its own run of one style.
    const QString line = QString::fromUtf8("SELECT 'שלום עולם' AS rtl");
    m_editor.setText(line);
    m_editor.SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1L);
    // Pixel x of a line-0 column, through its Scintilla position.
    const auto x = [this](int column) {
        return m_editor.SendScintilla(
            QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(m_editor.positionFromLineColumn(0, column)));
    };
    // The literal is columns 7 to 17, a run of its own style.
    const QString literal = line.mid(7, 11);
    // The literal is measured with the String style's font as painted; 1.0 allows for rounding.
    const QFontMetricsF metrics(m_editor.lexer()->font(CodeEditorLexer::String));
    EXPECT_GE(double(x(18) - x(7)), metrics.horizontalAdvance(literal) - 1.0);
    // What follows it lies after it, left to right.
    for (int column = 18; column < line.size(); ++column)
        EXPECT_LT(x(column), x(column + 1)) << column;
}
