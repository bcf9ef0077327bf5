/*
 * Tests the SQL editor's assist: reading the grammar and help XML files into an ombEditorCls, and
 * the EditorAssistHandlers that attach it to a CodeEditor. The first fixture writes both files
 * into a temporary folder and loads them, so each test controls exactly what is parsed. Later
 * tests load the program's own files through the default constructor and check their content. The
 * last fixture drives a shown editor with simulated keys, so tips, the code list and drops go
 * through the same event path as typing. Loading a good grammar registers the SQL2 language, and
 * chooseLanguage picks SQL2 when it exists and SQL otherwise.
 */
#include "CodeEditor.h"
#include "CodeEditorGlobals.h"
#include "CodeEditorLexer.h"
#include "EditorAssistHandlers.h"
#include "ombEditorCls.h"
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The smallest grammar that registers SQL2: at least one Keyword, one Op and a Scope with two
// children. The escaped Op is the two-character operator <>.
const char *const GoodGrammar = R"(<G>
  <Keywords><Keyword>SELECT</Keyword><Keyword>FROM</Keyword><Keyword>GROUP BY</Keyword></Keywords>
  <Op>=</Op><Op>&lt;&gt;</Op>
  <Scope><a>BEGIN</a><b>END</b></Scope>
</G>)";

// A help file with one snippet and one function, so every list built from it has exactly two
// entries.
const char *const GoodHelp = R"(<Ombrix>
  <SynHelp>
    <S Caption="Select all">SELECT * FROM t;</S>
  </SynHelp>
  <Scalars>
    <F Name="SUBSTR" Args="3"><C>String</C><P>SUBSTR(string, start, length)</P><H>Part of a string.</H></F>
  </Scalars>
</Ombrix>)";

// Each test gets its own empty temporary folder, so a file left out stays absent and its
// missing-file case can be tested.
class EditorAssistFilesTest : public ::testing::Test
{
protected:
    void write(const char *name, const QByteArray &content)
    {
        QFile f(m_dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    void writeBoth(const QByteArray &grammar, const QByteArray &help)
    {
        write(ombEditorCls::GrammarFileName, grammar);
        write(ombEditorCls::HelpFileName, help);
    }
    // Builds a fresh ombEditorCls on the folder, so every change written before this call is read
    // again.
    std::unique_ptr<ombEditorCls> load() { return std::make_unique<ombEditorCls>(m_dir.path()); }

    QTemporaryDir m_dir;
};

// The element and attribute names in this help file differ from GoodHelp on purpose; equal results
// show that only the order of children and attributes counts.
TEST_F(EditorAssistFilesTest, HelpEntriesAreReadByPositionNotByName)
{
    writeBoth(GoodGrammar, R"(<?xml version="1.0"?>
<!-- comment before the root -->
<Ombrix>
  <SynHelp>
    <Snip title="Two lines" other="x">SELECT a
  FROM b</Snip>
    <!-- comments between snippets are not entries -->
    <Another caption="Nested"><b>VALUES</b> 1</Another>
  </SynHelp>
  <Scalars>
    <Fn n="SUBSTR" a="3"><x>String</x><y>SUBSTR(s, start, length)</y><z>Part of a string.</z></Fn>
    <Fn n="PI"><x>Numeric</x></Fn>
    <Fn n="ODD" a="two"><x>Numeric</x><y>ODD(x)</y></Fn>
    <Fn/>
    stray text
  </Scalars>
</Ombrix>)");
    // Seven entries: two snippets, then five from Scalars, with the loose text counted as one of
    // them. The XML declaration and the comments produce none.
    auto a = load();
    const QList<ombSyntax> &items = a->items();
    ASSERT_EQ(items.size(), 7);

    EXPECT_EQ(items[0].ToolTip(), QStringLiteral("Two lines"));
    EXPECT_EQ(items[0].ReplacementText(), QStringLiteral("SELECT a\n  FROM b"));
    EXPECT_EQ(items[0].Class(), QStringLiteral("Skeleton"));
    EXPECT_EQ(items[0].Args(), -1);
    // ElementType is 1 for a snippet and 0 for a function; PopulateCodelist uses the same numbers
    // for image and data.
    EXPECT_EQ(items[0].ElementType(), 1);
    // The body is the text of all descendants joined, so the <b> wrapper disappears and "VALUES"
    // and " 1" become "VALUES 1".
    EXPECT_EQ(items[1].ReplacementText(), QStringLiteral("VALUES 1"));

    EXPECT_EQ(items[2].ReplacementText(), QStringLiteral("SUBSTR"));
    EXPECT_EQ(items[2].Args(), 3);
    EXPECT_EQ(items[2].Class(), QStringLiteral("String"));
    EXPECT_EQ(items[2].ToolTip(), QStringLiteral("SUBSTR(s, start, length)"));
    EXPECT_EQ(items[2].HelpText(), QStringLiteral("Part of a string."));
    EXPECT_EQ(items[2].ElementType(), 0);
    // Missing parts keep their defaults and the entry is still there.
    EXPECT_EQ(items[3].ReplacementText(), QStringLiteral("PI"));
    // A non-numeric Args value ("two") also reads as 0.
    EXPECT_EQ(items[3].Args(), 0);
    EXPECT_EQ(items[3].ToolTip(), QString());
    EXPECT_EQ(items[4].Args(), 0);
    EXPECT_EQ(items[5].ReplacementText(), QString());
    EXPECT_EQ(items[6].Class(), QString());

    // Classes appear once each, in the order first met, and the empty class of the last entries is
    // listed too.
    EXPECT_EQ(a->TTClasses(), (QStringList { "Skeleton", "String", "Numeric", "" }));
}

TEST_F(EditorAssistFilesTest, LookupsAreExactAndTheFirstOfEqualEntriesWins)
{
    writeBoth(GoodGrammar, R"(<Ombrix><SynHelp>
      <S c="Twice">first body</S><S c="Twice">second body</S>
    </SynHelp><Scalars>
      <F n="LEN" a="1"><c>String</c><p>LEN(first)</p></F>
      <F n="len" a="1"><c>STRING</c><p>len(lower)</p></F>
      <F n="LEN" a="1"><c>String</c><p>LEN(second)</p></F>
      <F n="UP" a="1"><c>string</c><p>UP(x)</p></F>
    </Scalars></Ombrix>)");
    auto a = load();
    // Snippet lookup goes by caption, is case-sensitive, and returns the first of two equal
    // captions.
    EXPECT_EQ(a->GetReplaceMentText(QStringLiteral("Twice")), QStringLiteral("first body"));
    EXPECT_EQ(a->GetReplaceMentText(QStringLiteral("twice")), QString());
    EXPECT_EQ(a->GetCurrentTip(QStringLiteral("LEN")), QStringLiteral("LEN(first)"));
    EXPECT_EQ(a->GetCurrentTip(QStringLiteral("len")), QStringLiteral("len(lower)"));
    // "Len" matches neither "LEN" nor "len", so a tip is found only for the exact case.
    EXPECT_EQ(a->GetCurrentTip(QStringLiteral("Len")), QString());
    EXPECT_EQ(a->GetCurrentTip(QString()), QString());
    // Class names that differ only in case count once, in the form met first;
    // the entries of a class are matched exactly.
    EXPECT_EQ(a->TTClasses(), (QStringList { "Skeleton", "String" }));
    // UP(x) has class "string", which TTClasses merged into "String", yet it is not listed here
    // because the class match is exact.
    EXPECT_EQ(a->ItemsInClass(QStringLiteral("String")), (QStringList { "LEN(first)", "LEN(second)" }));
    EXPECT_EQ(a->ItemsInClass(QStringLiteral("STRING")), QStringList { "len(lower)" });
    // Snippets are listed by caption, and duplicates are kept.
    EXPECT_EQ(a->ItemsInClass(QStringLiteral("Skeleton")), (QStringList { "Twice", "Twice" }));
    EXPECT_TRUE(a->ItemsInClass(QStringLiteral("None")).isEmpty());
}

// Each list builds its classes only from the entries it has. An empty SynHelp adds no "Skeleton",
// and a file without Scalars yields just the one snippet.
TEST_F(EditorAssistFilesTest, NoSnippetsMeansNoSkeletonClassAndNoScalarsMeansNoFunctions)
{
    writeBoth(GoodGrammar,
        R"(<Ombrix><SynHelp/><Scalars><F n="ABS" a="1"><c>Numeric</c><p>ABS(x)</p></F></Scalars></Ombrix>)");
    EXPECT_EQ(load()->TTClasses(), QStringList { "Numeric" });
    write(ombEditorCls::HelpFileName, R"(<Ombrix><SynHelp><S c="Only">x</S></SynHelp></Ombrix>)");
    auto a = load();
    EXPECT_EQ(a->items().size(), 1);
    EXPECT_EQ(a->TTClasses(), QStringList { "Skeleton" });
}

TEST_F(EditorAssistFilesTest, PopulateCodelistAppendsSnippetsByCaptionAndFunctionsByName)
{
    writeBoth(GoodGrammar, GoodHelp);
    auto a = load();
    CodeList list;
    // The list is appended to, not cleared: the earlier item stays at index 0.
    list.addItem(QStringLiteral("already there"), 5, 9);
    a->PopulateCodelist(&list);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.itemText(0), QStringLiteral("already there"));
    EXPECT_EQ(list.itemText(1), QStringLiteral("Select all"));
    // Image and data both carry ElementType: 1 for the snippet and 0 for SUBSTR.
    EXPECT_EQ(list.itemImage(1), 1);
    EXPECT_EQ(list.itemData(1), 1);
    EXPECT_EQ(list.itemText(2), QStringLiteral("SUBSTR"));
    EXPECT_EQ(list.itemImage(2), 0);
    EXPECT_EQ(list.itemData(2), 0);
}

// The grammar registers SQL2 only when the file exists, is well-formed and holds every required
// part. Otherwise EditorState is 0 and grammarError names the cause.
TEST_F(EditorAssistFilesTest, GrammarRegistrationIsAllOrNothing)
{
    struct Case
    {
        const char *name;
        const char *grammar; // nullptr: no file at all
        int state;
        const char *why;
    };
    // The last case shows that the elements are found at any depth and that the root's name is not
    // checked.
    const Case cases[] = {
        { "complete", GoodGrammar, 1, "" },
        { "missing file", nullptr, 0, "SQLGrammer.XML" },
        { "not well-formed", "<G><Keyword>SELECT</G>", 0, "line 1" },
        { "no keyword", "<G><Op>=</Op><Scope><a>(</a><b>)</b></Scope></G>", 0, "<Keyword>" },
        { "no operator", "<G><Keyword>A</Keyword><Scope><a>(</a><b>)</b></Scope></G>", 0, "<Op>" },
        { "no scope", "<G><Keyword>A</Keyword><Op>=</Op></G>", 0, "<Scope>" },
        { "scope with one child", "<G><Keyword>A</Keyword><Op>=</Op><Scope><a>(</a></Scope></G>", 0, "two child" },
        { "elements anywhere", "<x><y><Keyword>A</Keyword></y><Op>=</Op><z><Scope>BEGIN<e>END</e></Scope></z></x>", 1,
            "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file from the previous case is removed first, so a missing-file case really has no
        // file.
        QFile::remove(m_dir.filePath(QLatin1String(ombEditorCls::GrammarFileName)));
        if (c.grammar)
            write(ombEditorCls::GrammarFileName, c.grammar);
        write(ombEditorCls::HelpFileName, GoodHelp);
        auto a = load();
        EXPECT_EQ(a->EditorState(), c.state);
        // findLanguage finds SQL2 exactly when the state is 1; a failed grammar leaves no
        // half-registered language.
        EXPECT_EQ(bool(CodeEditorGlobals::findLanguage(QStringLiteral("SQL2"))), c.state == 1);
        EXPECT_TRUE(a->grammarError().contains(QString::fromUtf8(c.why))) << a->grammarError().toStdString();
        // The help file is read whatever became of the grammar.
        EXPECT_EQ(a->GetCurrentTip(QStringLiteral("SUBSTR")), QStringLiteral("SUBSTR(string, start, length)"));
        CodeEditor editor;
        // chooseLanguage falls back to the plain SQL language whenever SQL2 is not registered.
        EditorAssistHandlers::chooseLanguage(&editor, a.get());
        EXPECT_EQ(editor.languageName(), c.state == 1 ? QStringLiteral("SQL2") : QStringLiteral("SQL"));
    }
    // The language goes with the assist that registered it.
    EXPECT_FALSE(CodeEditorGlobals::findLanguage(QStringLiteral("SQL2")));
}

// Unlike a bad grammar, which only sets a state, a bad help file makes the constructor throw an
// OmbError that names the file and the reason.
TEST_F(EditorAssistFilesTest, AnUnusableHelpFileFailsWithTheFileAndTheReason)
{
    struct Case
    {
        const char *name;
        const char *help; // nullptr: no file at all
        const char *why;
    };
    const Case cases[] = {
        { "missing file", nullptr, "SQLHelpAndPrototypes.xml" },
        { "not well-formed", "<Ombrix>\n<SynHelp>\n<S c='x'>a</Ombrix>", "line 3" },
        { "other root", "<Help><SynHelp/></Help>", "<Ombrix>" },
        { "no SynHelp", "<Ombrix><Scalars/></Ombrix>", "<SynHelp>" },
        { "snippet without caption", "<Ombrix><SynHelp><S>body</S></SynHelp></Ombrix>", "snippet 1" },
        { "text in SynHelp", "<Ombrix><SynHelp><S c='a'>b</S>loose</SynHelp></Ombrix>", "snippet 2" },
        { "empty file", "", "SQLHelpAndPrototypes.xml" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The help file is removed before each case so that "missing file" starts with no file,
        // while the grammar is always good.
        QFile::remove(m_dir.filePath(QLatin1String(ombEditorCls::HelpFileName)));
        write(ombEditorCls::GrammarFileName, GoodGrammar);
        if (c.help)
            write(ombEditorCls::HelpFileName, c.help);
        // A load that does not throw is recorded as a failure. The object is dropped at once
        // because only the exception matters.
        try {
            load();
            ADD_FAILURE() << "no error";
        } catch (const OmbError &e) {
            EXPECT_EQ(e.number(), ombEditorCls::ErrHelpFile);
            EXPECT_EQ(e.source(), QStringLiteral("ombEditorCls"));
            EXPECT_TRUE(e.description().contains(QStringLiteral("SQLHelpAndPrototypes.xml"))) << e.what();
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.why))) << e.what();
        }
        // Even with a good grammar, a failed load leaves no SQL2 language registered.
        EXPECT_FALSE(CodeEditorGlobals::findLanguage(QStringLiteral("SQL2")));
    }
}

// ---- the program's own editor files ---------------------------------------

int countArguments(const QString &prototype)
{
    // Counts the arguments between the first '(' and the last ')' of a prototype. For
    // "SUBSTR(string, start, length)", open is 6 and the last ')' is at 28, so the inner text is
    // 21 characters long: "string, start, length".
    const qsizetype open = prototype.indexOf(QLatin1Char('('));
    const QString inner = prototype.mid(open + 1, prototype.lastIndexOf(QLatin1Char(')')) - open - 1).trimmed();
    // An empty or blank parameter list, as in "PI()", counts as no arguments.
    if (inner.isEmpty())
        return 0;
    // Every comma at depth 0 separates two arguments, so counting starts at 1. The two commas in
    // the example give 3, while the commas inside "F(a(b,c),d)" at depth 1 are skipped and give 2.
    int depth = 0, n = 1;
    for (QChar c : inner) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0)
            ++n;
    }
    return n;
}

// Text deep inside nested elements is read without using the call stack per level.
TEST_F(EditorAssistFilesTest, DeeplyNestedTextIsRead)
{
    // 200000 levels are far more than a reader that recursed once per element could handle on a
    // usual thread stack.
    constexpr int depth = 200000;
    const auto nested = [](const char *text) {
        return QByteArray("<n>").repeated(depth) + text + QByteArray("</n>").repeated(depth);
    };
    QByteArray grammar(GoodGrammar);
    // The keyword's text is split by an inner element <x>, so the result can be FROM only if all
    // descendant text is joined at any depth.
    grammar.replace("<Keyword>FROM</Keyword>", "<Keyword>" + nested("FR<x>OM</x>") + "</Keyword>");
    QByteArray help(GoodHelp);
    help.replace("SELECT * FROM t;", nested("SELECT * FROM t;"));
    help.replace("<H>Part of a string.</H>", "<H>" + nested("Part of a string.") + "</H>");
    writeBoth(grammar, help);
    const auto e = load();
    ASSERT_EQ(e->EditorState(), 1) << e->grammarError().toStdString();
    const auto sql2 = CodeEditorGlobals::findLanguage(QStringLiteral("SQL2"));
    ASSERT_TRUE(sql2);
    EXPECT_TRUE(sql2->keywords().contains(QStringLiteral("FROM"), Qt::CaseInsensitive));
    EXPECT_EQ(e->GetReplaceMentText(QStringLiteral("Select all")), "SELECT * FROM t;");
    ASSERT_EQ(e->items().size(), 2);
    EXPECT_EQ(e->items().at(1).HelpText(), "Part of a string.");
}

// Default construction reads the program's own files. These tests check that content: a
// case-insensitive SQL2 with more than 400 keywords, matching scope pairs, "--" comments, quotes
// as string delimiters and ";" as the terminator.
TEST(EditorAssistProgramFilesTest, BothFilesLoadFromTheProgramFolder)
{
    ombEditorCls a;
    ASSERT_EQ(a.EditorState(), 1) << a.grammarError().toStdString();
    const auto sql2 = CodeEditorGlobals::findLanguage(QStringLiteral("SQL2"));
    ASSERT_TRUE(sql2);
    EXPECT_FALSE(sql2->caseSensitive());
    EXPECT_GT(sql2->keywords().size(), 400);
    for (const char *k : { "SELECT", "FROM", "WHERE", "FETCH", "RRN", "LABEL", "VARCHAR", "PRIMARY" })
        EXPECT_TRUE(sql2->keywords().contains(QString::fromLatin1(k))) << k;
    EXPECT_TRUE(sql2->operators().contains(QStringLiteral("<>")));
    EXPECT_TRUE(sql2->operators().contains(QStringLiteral("||")));
    EXPECT_EQ(sql2->scopeOpeners().size(), sql2->scopeClosers().size());
    EXPECT_EQ(sql2->singleLineComment(), QStringLiteral("--"));
    EXPECT_EQ(sql2->stringDelimiters(), (QStringList { "'", "'" }));
    EXPECT_EQ(sql2->terminator(), QStringLiteral(";"));

    const QStringList classes = a.TTClasses();
    ASSERT_FALSE(classes.isEmpty());
    // Snippets come before the functions in the help file, so "Skeleton" is the first class.
    EXPECT_EQ(classes.first(), QStringLiteral("Skeleton"));
    for (const char *c : { "Aggregate", "String", "Numeric", "Date/Time", "Conversion" })
        EXPECT_TRUE(classes.contains(QString::fromLatin1(c))) << c;
    EXPECT_TRUE(a.ItemsInClass(QStringLiteral("Aggregate")).contains(QStringLiteral("SUM(numeric-expression)")));
}

// Checks every entry of the program's help file, so a new entry must follow the same rules.
TEST(EditorAssistProgramFilesTest, EveryFunctionHasItsOwnTipAndEverySnippetABody)
{
    ombEditorCls a;
    int functions = 0, snippets = 0;
    const QRegularExpression upperName(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    for (const ombSyntax &s : a.items()) {
        if (s.ElementType() == 1) {
            ++snippets;
            EXPECT_FALSE(s.ReplacementText().isEmpty()) << s.ToolTip().toStdString();
            // Only the first snippet with a caption can be looked up, so this fails when a caption
            // is repeated.
            EXPECT_EQ(a.GetReplaceMentText(s.ToolTip()), s.ReplacementText()) << s.ToolTip().toStdString();
            continue;
        }
        ++functions;
        const std::string name = s.ReplacementText().toStdString();
        EXPECT_TRUE(upperName.match(s.ReplacementText()).hasMatch()) << name;
        EXPECT_FALSE(s.Class().isEmpty()) << name;
        EXPECT_FALSE(s.HelpText().isEmpty()) << name;
        EXPECT_TRUE(s.ToolTip().startsWith(s.ReplacementText() + QLatin1Char('('))) << name;
        EXPECT_TRUE(s.ToolTip().endsWith(QLatin1Char(')'))) << name;
        // A tip lookup returns the first entry with that name, so a later duplicate name would
        // show the wrong tip.
        EXPECT_EQ(a.GetCurrentTip(s.ReplacementText()), s.ToolTip()) << name << " is shadowed by an earlier entry";
        // Args must match the commas in the entry's own prototype, counted by countArguments.
        EXPECT_EQ(s.Args(), countArguments(s.ToolTip())) << name;
    }
    EXPECT_GT(functions, 150);
    EXPECT_GT(snippets, 20);
}

// Colours one line and checks the lexer style at chosen columns of "select rrn(t), substr(x, 1)
// from lib.t where a <> 'b' group by c -- note".
TEST(EditorAssistProgramFilesTest, Sql2ColoursDb2Keywords)
{
    ombEditorCls a;
    CodeEditor editor;
    EditorAssistHandlers::chooseLanguage(&editor, &a);
    ASSERT_EQ(editor.languageName(), QStringLiteral("SQL2"));
    editor.setText(QStringLiteral("select rrn(t), substr(x, 1) from lib.t where a <> 'b' group by c -- note"));
    // Colouring is forced over the whole text (end -1) so that the styles can be read at once,
    // without waiting for a repaint.
    editor.SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1L);
    auto style = [&](int col) {
        return static_cast<int>(editor.SendScintilla(
            QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(editor.positionFromLineColumn(0, col))));
    };
    EXPECT_EQ(style(0), CodeEditorLexer::Keyword); // select
    EXPECT_EQ(style(7), CodeEditorLexer::Keyword); // rrn
    EXPECT_EQ(style(15), CodeEditorLexer::Identifier); // substr is a function, not a keyword
    // Column 29 is the "r" of "from", which starts at 28 after "substr(x, 1) " fills columns 15 to
    // 27.
    EXPECT_EQ(style(29), CodeEditorLexer::Keyword); // from
    EXPECT_EQ(style(47), CodeEditorLexer::Operator); // <>
    EXPECT_EQ(style(50), CodeEditorLexer::String); // 'b'
    EXPECT_EQ(style(60), CodeEditorLexer::Keyword); // by of group by
    // Column 45 is the name "a" before "<>" at 47, and column 65 is the first '-' of "--", after
    // "group by c" ends at 63.
    EXPECT_EQ(style(45), CodeEditorLexer::Identifier);
    EXPECT_EQ(style(65), CodeEditorLexer::Comment);
}

// ---- the handlers on a live editor ----------------------------------------

class EditorAssistHandlersTest : public ::testing::Test
{
protected:
    // The language is chosen before the handlers attach, and the editor is shown and focused
    // because the simulated keys go to the focused widget.
    void SetUp() override
    {
        m_assist = std::make_unique<ombEditorCls>();
        m_editor = std::make_unique<CodeEditor>();
        EditorAssistHandlers::chooseLanguage(m_editor.get(), m_assist.get());
        m_handlers = new EditorAssistHandlers(m_editor.get(), m_assist.get());
        m_editor->resize(700, 300);
        m_editor->show();
        m_editor->setFocus();
    }
    void type(const char *text) { QTest::keyClicks(m_editor.get(), QString::fromLatin1(text)); }
    void openList() { QTest::keyClick(m_editor.get(), Qt::Key_Space, Qt::ControlModifier); }
    QString substrTip() const { return m_assist->GetCurrentTip(QStringLiteral("SUBSTR")); }

    std::unique_ptr<ombEditorCls> m_assist;
    std::unique_ptr<CodeEditor> m_editor;
    EditorAssistHandlers *m_handlers = nullptr;
};

// The tip's highlighted argument follows the caret: each comma at depth 0 moves it on, deleting ",
// " moves it back, and the closing ')' hides the tip.
TEST_F(EditorAssistHandlersTest, TypingAFunctionCallShowsItsTipAndFollowsTheArgument)
{
    type("SELECT SUBSTR(");
    ASSERT_TRUE(m_editor->isTipVisible());
    EXPECT_EQ(m_editor->tip().text(), substrTip());
    EXPECT_EQ(m_editor->tip().highlightedArgument(), 0);
    // The anchor is the opening parenthesis: column 13 to 14 of "SELECT SUBSTR(".
    EXPECT_EQ(m_handlers->tipAnchor(), (CodeRange { 0, 13, 0, 14 }));
    type("name, ");
    EXPECT_EQ(m_editor->tip().highlightedArgument(), 1);
    type("1, ");
    EXPECT_EQ(m_editor->tip().highlightedArgument(), 2);
    QTest::keyClick(m_editor.get(), Qt::Key_Backspace);
    QTest::keyClick(m_editor.get(), Qt::Key_Backspace);
    EXPECT_EQ(m_editor->tip().highlightedArgument(), 1);
    type(", 3)");
    EXPECT_FALSE(m_editor->isTipVisible());
    EXPECT_EQ(m_editor->text(), QStringLiteral("SELECT SUBSTR(name, 1, 3)"));
}

// A tip opens only for a known function name followed at once by the next character, and not
// inside a literal or a comment. The lower-case name is still found, and COUNT opens one even
// though it is a keyword.
TEST_F(EditorAssistHandlersTest, WhichWordsOpenATip)
{
    struct Case
    {
        const char *typed;
        bool tip;
    };
    const Case cases[] = {
        { "select substr(", true }, // looked up in upper case
        { "SUBSTR/", true }, { "x NOSUCHFN(", false }, { "SUBSTR (", false }, // a blank before the parenthesis
        { "'SUBSTR(", false }, // inside a literal
        { "-- SUBSTR(", false }, { "(", false }, { "COUNT(", true }, // a keyword that is also a function
    };
    // The text is cleared before each case so that no earlier call is still open.
    for (const Case &c : cases) {
        m_editor->setText(QString());
        type(c.typed);
        EXPECT_EQ(m_editor->isTipVisible(), c.tip) << c.typed;
    }
}

TEST_F(EditorAssistHandlersTest, MovingTheCaretBeforeTheParenthesisClosesTheTip)
{
    type("SELECT SUBSTR(a");
    ASSERT_TRUE(m_editor->isTipVisible());
    // The caret moves from 15 to 14, just after '(', so it is still inside the call.
    QTest::keyClick(m_editor.get(), Qt::Key_Left);
    EXPECT_TRUE(m_editor->isTipVisible());
    // At column 13 the caret is before the anchor's '(', so the tip closes.
    QTest::keyClick(m_editor.get(), Qt::Key_Left);
    EXPECT_FALSE(m_editor->isTipVisible());
}

// A line break does not close the tip; the comma on the first line still counts, so the second
// line starts at argument 1.
TEST_F(EditorAssistHandlersTest, ACallOverSeveralLinesCountsEveryLine)
{
    type("SUBSTR(a,");
    QTest::keyClick(m_editor.get(), Qt::Key_Return);
    ASSERT_TRUE(m_editor->isTipVisible());
    EXPECT_EQ(m_editor->tip().highlightedArgument(), 1);
    type("b,");
    EXPECT_EQ(m_editor->tip().highlightedArgument(), 2);
}

// argumentAt takes the anchor of the '(' and a caret line and column. It returns the zero-based
// argument at the caret, or -1 once the call's parenthesis is closed before it.
TEST_F(EditorAssistHandlersTest, ArgumentCountingIgnoresNestedCallsAndLiterals)
{
    struct Case
    {
        const char *text;
        int argument;
    };
    // Commas inside nested parentheses and quoted literals are not counted, and a doubled quote
    // ('') stays inside its literal.
    const Case cases[] = {
        { "SUBSTR(a", 0 },
        { "SUBSTR(a, b", 1 },
        { "SUBSTR(TRIM(a, b), c", 1 },
        { "SUBSTR('x,y', ',', c", 2 },
        { "SUBSTR('it''s, ok', c", 1 },
        { "SUBSTR(a, (1 + 2) * 3, c", 2 },
        { "SUBSTR(a) || b", -1 },
        { "SUBSTR(a, b))", -1 },
        { "SUBSTR", 0 },
    };
    for (const Case &c : cases) {
        m_editor->setText(QString::fromLatin1(c.text));
        const int end = static_cast<int>(m_editor->lineText(0).size());
        EXPECT_EQ(EditorAssistHandlers::argumentAt(m_editor.get(), CodeRange { 0, 6, 0, 7 }, 0, end), c.argument)
            << c.text;
    }
    m_editor->setText(QStringLiteral("x = SUBSTR(a,\n  'p,q',\n  c"));
    EXPECT_EQ(EditorAssistHandlers::argumentAt(m_editor.get(), CodeRange { 0, 10, 0, 11 }, 2, 3), 2);
    EXPECT_EQ(EditorAssistHandlers::argumentAt(m_editor.get(), CodeRange { 0, 10, 0, 11 }, 1, 4), 1);
}

// Ctrl+Space with "subs" before the caret selects the matching function and notes where that
// beginning started, so the choice can replace it.
TEST_F(EditorAssistHandlersTest, ChoosingAFunctionReplacesTheTypedBeginningAndOpensItsTip)
{
    type("SELECT subs");
    openList();
    ASSERT_TRUE(m_editor->isCodeListVisible());
    CodeList *list = m_editor->codeList();
    ASSERT_GE(list->selectedIndex(), 0);
    EXPECT_EQ(list->itemText(list->selectedIndex()), QStringLiteral("SUBSTR"));
    // "subs" covers columns 7 to 11, the part that the chosen name replaces.
    EXPECT_EQ(m_handlers->codeListStart(), (CodeRange { 0, 7, 0, 11 }));
    EXPECT_EQ(list->imageAt(list->itemImage(list->selectedIndex())).isNull(), false);
    QTest::keyClick(m_editor.get(), Qt::Key_Return);
    EXPECT_EQ(m_editor->text(), QStringLiteral("SELECT SUBSTR"));
    // After the choice the caret is at the end of SUBSTR, column 13. The tip opens at argument 0
    // even before '(' is typed.
    EXPECT_EQ(m_editor->selectionRange(), (CodeRange { 0, 13, 0, 13 }));
    ASSERT_TRUE(m_editor->isTipVisible());
    EXPECT_EQ(m_editor->tip().text(), substrTip());
    EXPECT_EQ(m_editor->tip().highlightedArgument(), 0);
    type("(x");
    EXPECT_TRUE(m_editor->isTipVisible());
    EXPECT_EQ(m_editor->text(), QStringLiteral("SELECT SUBSTR(x"));
}

// With only a blank before the caret there is no beginning to match, so nothing is selected. The
// chosen snippet's body goes in at the caret.
TEST_F(EditorAssistHandlersTest, ChoosingASnippetInsertsItsBodyWithoutATip)
{
    type("x ");
    openList();
    ASSERT_TRUE(m_editor->isCodeListVisible());
    EXPECT_EQ(m_editor->codeList()->selectedIndex(), -1);
    const int index = m_editor->codeList()->findItem(QStringLiteral("Delete rows"), false);
    ASSERT_GE(index, 0);
    m_editor->chooseCodeListItem(index);
    EXPECT_EQ(m_editor->text(), QStringLiteral("x ") + m_assist->GetReplaceMentText(QStringLiteral("Delete rows")));
    EXPECT_TRUE(m_editor->text().contains(QStringLiteral("DELETE FROM")));
    EXPECT_FALSE(m_editor->isTipVisible());
}

// Characters typed while the list is open narrow the selection and are replaced by the choice
// along with the rest of the beginning.
TEST_F(EditorAssistHandlersTest, WhatIsTypedWhileTheListIsOpenIsReplacedByTheChoice)
{
    type("SELECT ");
    openList();
    ASSERT_TRUE(m_editor->isCodeListVisible());
    type("upp");
    CodeList *list = m_editor->codeList();
    ASSERT_GE(list->selectedIndex(), 0);
    EXPECT_EQ(list->itemText(list->selectedIndex()), QStringLiteral("UPPER"));
    QTest::keyClick(m_editor.get(), Qt::Key_Tab);
    EXPECT_EQ(m_editor->text(), QStringLiteral("SELECT UPPER"));
    EXPECT_TRUE(m_editor->isTipVisible());

    // With nothing typed the choice goes in at the caret.
    m_editor->setText(QStringLiteral("SELECT "));
    // The caret is set explicitly after setText, so the choice goes in at column 7.
    m_editor->setCaret(0, 7);
    openList();
    m_editor->chooseCodeListItem(m_editor->codeList()->findItem(QStringLiteral("ABS")));
    EXPECT_EQ(m_editor->text(), QStringLiteral("SELECT ABS"));
}

// A drop carries data of the editor's control MIME type. It is ignored until setDropAction enables
// DropInsertsText.
TEST_F(EditorAssistHandlersTest, ADroppedControlsTextGoesInFramedByBlanks)
{
    QMimeData control;
    control.setData(QLatin1String(CodeEditor::ControlMimeType), QByteArray("ABC"));
    auto drop = [&] {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &control, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_editor->viewport(), &enter);
        QDropEvent ev(QPointF(5, 5), Qt::CopyAction, &control, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_editor->viewport(), &ev);
    };
    m_editor->setText(QStringLiteral("SELECT x FROM"));
    // Selecting "x" (columns 7 to 8) makes the drop replace it.
    m_editor->setSelectionRange(CodeRange { 0, 7, 0, 8 });
    drop();
    EXPECT_EQ(m_editor->text(), QStringLiteral("SELECT x FROM")); // the default ignores drops
    m_handlers->setDropAction(EditorAssistHandlers::DropInsertsText);
    drop();
    // " ABC " replaces "x", and with the blanks already on each side this gives two spaces before
    // and after ABC.
    EXPECT_EQ(m_editor->text(), QStringLiteral("SELECT  ABC  FROM"));
}

} // namespace
