/*
 * Tests CodeEditor's commands and its file handling: find and replace through the API and the find
 * dialog, clipboard with undo and redo, macro recording, and opening and saving files. File tests
 * write bytes with QFile or writeAll, open them in an editor, save, and compare what lands on disk
 * byte for byte. They cover line ends, single-byte code pages, UTF-8 with and without a byte order
 * mark, a full disk, and text the file's encoding cannot hold. Failure shows as a false return
 * plus lastError, which the tests check for the path or the cause.
 */
#include "tst_codeeditor_helpers.h"

namespace {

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
    // Options are reset between searches so that no flag carries over.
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
    // replaceCurrent replaces the selected match and then selects the next one.
    EXPECT_TRUE(m_editor.replaceCurrent(QStringLiteral("select"), QStringLiteral("VALUES"), o));
    EXPECT_EQ(m_editor.lineText(0), QStringLiteral("VALUES a from t;"));
    EXPECT_EQ(m_editor.selectionRange(), (CodeRange { 1, 0, 1, 6 })); // the next one is selected

    EXPECT_EQ(m_editor.replaceAll(QStringLiteral("select"), QStringLiteral("sel"), o), 2);
    EXPECT_EQ(m_editor.text(), QStringLiteral("VALUES a from t;\nsel b FROM selection;\nsel c"));
    o.regExp = true;
    o.wholeWord = false;
    // [abc]\b hits only the single letters a, b and c, one per line; words like "from" and
    // "selection" end in other letters.
    EXPECT_EQ(m_editor.replaceAll(QStringLiteral("[abc]\\b"), QStringLiteral("x"), o), 3);
    EXPECT_EQ(m_editor.text(), QStringLiteral("VALUES x from t;\nsel x FROM selection;\nsel x"));
    // One replace-all is one undo step.
    m_editor.undo();
    EXPECT_EQ(m_editor.text(), QStringLiteral("VALUES a from t;\nsel b FROM selection;\nsel c"));
    m_editor.redo();
    EXPECT_EQ(m_editor.lineText(2), QStringLiteral("sel x"));
    // An empty pattern replaces nothing and returns 0.
    EXPECT_EQ(m_editor.replaceAll(QString(), QStringLiteral("x")), 0);
}

TEST_F(CodeEditorTest, FindAndReplaceCommandsOpenTheDialog)
{
    m_editor.setText(QStringLiteral("alpha beta alpha"));
    // The caret sits inside the first "alpha", and the dialog's find box is filled with that word.
    m_editor.setCaret(0, 2);
    m_editor.executeCommand(CodeEditor::CmdFind);
    CodeEditorFindDialog *dlg = m_editor.findDialog();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->replaceMode());
    auto *txtFind = dlg->findChild<QLineEdit *>(QStringLiteral("txtFind"));
    ASSERT_NE(txtFind, nullptr);
    EXPECT_EQ(txtFind->text(), QStringLiteral("alpha"));
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cmdFindNext")), Qt::LeftButton);
    // Find Next starts after the caret and finds the second alpha at columns 11-16.
    EXPECT_EQ(m_editor.selectionRange(), (CodeRange { 0, 11, 0, 16 }));

    m_editor.executeCommand(CodeEditor::CmdReplace);
    // The same dialog object is reused and switched into replace mode.
    EXPECT_TRUE(dlg->replaceMode());
    dlg->findChild<QLineEdit *>(QStringLiteral("txtReplace"))->setText(QStringLiteral("gamma"));
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cmdReplaceAll")), Qt::LeftButton);
    EXPECT_EQ(m_editor.text(), QStringLiteral("gamma beta gamma"));
    m_editor.executeCommand(CodeEditor::CmdFindReplace);
    EXPECT_TRUE(dlg->replaceMode());
    txtFind->setText(QStringLiteral("zeta"));
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cmdFindNext")), Qt::LeftButton);
    // A search that finds nothing names the searched text in the status line.
    EXPECT_TRUE(dlg->statusText().contains(QStringLiteral("zeta")));
}

TEST_F(CodeEditorTest, EditCommandsUndoRedoAndClipboard)
{
    QTest::keyClicks(&m_editor, QStringLiteral("select 1"));
    m_editor.selectAll();
    m_editor.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select 1"));
    // Columns 0-7 are "select " including the blank, which the cut puts on the clipboard.
    m_editor.setSelectionRange(CodeRange { 0, 0, 0, 7 });
    m_editor.cut();
    EXPECT_EQ(m_editor.text(), QStringLiteral("1"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select "));
    m_editor.setCaret(0, 1);
    m_editor.paste();
    EXPECT_EQ(m_editor.text(), QStringLiteral("1select "));
    // Two undos take back the paste and then the cut, leaving the typed text.
    m_editor.undo();
    EXPECT_EQ(m_editor.text(), QStringLiteral("1"));
    m_editor.undo();
    EXPECT_EQ(m_editor.text(), QStringLiteral("select 1"));
    m_editor.redo();
    m_editor.redo();
    // Two redos reapply cut and paste in order.
    EXPECT_EQ(m_editor.text(), QStringLiteral("1select "));
}

TEST_F(CodeEditorTest, RecordedMacroReplaysTheKeystrokes)
{
    m_editor.setText(QStringLiteral("a\nb\nc"));
    m_editor.setCaret(0, 0);
    // The same command starts recording and, called again, stops it.
    m_editor.executeCommand(CodeEditor::CmdRecordMacro);
    EXPECT_TRUE(m_editor.isRecordingMacro());
    QTest::keyClicks(&m_editor, QStringLiteral("-- "));
    QTest::keyClick(&m_editor, Qt::Key_Down);
    QTest::keyClick(&m_editor, Qt::Key_Home);
    m_editor.executeCommand(CodeEditor::CmdRecordMacro);
    EXPECT_FALSE(m_editor.isRecordingMacro());
    ASSERT_TRUE(m_editor.hasMacro());
    m_editor.executeCommand(CodeEditor::CmdPlayMacro);
    // The macro runs twice, once by command and once directly, so lines b and c get the prefix.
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
    // é is saved as the UTF-8 bytes C3 A9.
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
    // A freshly opened file is unmodified and has no undo history.
    EXPECT_FALSE(other.isUndoAvailable());

    // A file in a single-byte code page still loads.
    QFile latin(dir.filePath(QStringLiteral("old.sql")));
    ASSERT_TRUE(latin.open(QIODevice::WriteOnly));
    // The byte FC alone is not valid UTF-8, yet it loads as ü.
    latin.write("-- M\xfcller");
    latin.close();
    ASSERT_TRUE(other.openFile(latin.fileName()));
    EXPECT_EQ(other.text(), QStringLiteral("-- Müller"));

    EXPECT_FALSE(other.openFile(dir.filePath(QStringLiteral("missing.sql"))));
    EXPECT_TRUE(other.lastError().contains(QStringLiteral("missing.sql")));
    // A failed save leaves the editor's text untouched.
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
    // The typed line end copies the file's first line end; a file with none gets "\n".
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
        // The caret goes to the end of the last line so that Return adds a line after it.
        editor.setCursorPosition(editor.lines() - 1, editor.text(editor.lines() - 1).size());
        QTest::keyClick(&editor, Qt::Key_Return);
        QTest::keyClicks(&editor, QStringLiteral("x"));
        ASSERT_TRUE(editor.saveFile(path)) << editor.lastError().toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Everything before the typed line must come back unchanged, followed by the file's own
        // line end and "x".
        EXPECT_EQ(f.readAll(), c.bytes + c.typedEnd + "x");
        f.close();
    }
}

TEST_F(CodeEditorTest, ASaveOnAFullDiskKeepsTheOldFileAndTheModifiedText)
{
    // SmallDisk is a tiny mounted volume; without one the test is skipped and the reason reported.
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
    // The old file keeps its bytes when the save fails.
    EXPECT_EQ(readAll(path), old);
    EXPECT_TRUE(m_editor.isModified());
    EXPECT_EQ(m_editor.text(), big);
    // Nothing of the failed copy is left to fill the disk.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList { QStringLiteral("script.sql") });

    m_editor.setText(QStringLiteral("SELECT 2"));
    // A text that fits saves normally afterwards and clears the modified flag.
    ASSERT_TRUE(m_editor.saveFile(path)) << m_editor.lastError().toStdString();
    EXPECT_EQ(readAll(path), QByteArray("SELECT 2"));
    EXPECT_FALSE(m_editor.isModified());
}

TEST_F(CodeEditorTest, FilesAreWrittenBackInTheEncodingTheyWereReadIn)
{
    QByteArray everyByte;
    // All 256 byte values, so every position of the code page must round-trip.
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    QByteArray mixed("-- caf\xc3\xa9 ");
    // A zero byte in the middle, to show it is kept rather than ending the text.
    mixed.append('\0');
    mixed.append(" \xe2\x82\xac");
    const struct
    {
        const char *name;
        QByteArray bytes;
        // The encoding the editor is expected to detect from these bytes.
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
        // Saving without edits must reproduce the input exactly, a byte order mark included.
        EXPECT_EQ(readAll(out), c.bytes);
    }

    // Windows-1252 reads 0x80 as the euro sign, 0x93/0x94 as curly quotes.
    const QString path = dir.filePath(QStringLiteral("cp.sql"));
    ASSERT_TRUE(writeAll(path, QByteArray("\x80\x93x\x94\xfc")));
    ASSERT_TRUE(m_editor.openFile(path));
    EXPECT_EQ(m_editor.text(), QString::fromUtf8("\u20ac\u201cx\u201d\u00fc"));
    // Every character read from a Windows-1252 file fits that encoding again.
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
    // The inserted character lies outside Windows-1252, as fileEncodingHoldsText then reports.
    m_editor.replaceSelection(QString::fromUtf8("\u65e5 "));
    EXPECT_FALSE(m_editor.fileEncodingHoldsText());
    EXPECT_FALSE(m_editor.saveFile(path));
    // The save is refused, the error names the encoding, and the file and modified flag stay as
    // they were.
    EXPECT_TRUE(m_editor.lastError().contains(QStringLiteral("Windows-1252"))) << m_editor.lastError().toStdString();
    EXPECT_EQ(readAll(path), old);
    EXPECT_TRUE(m_editor.isModified());

    m_editor.setFileEncoding(CodeEditor::Utf8);
    EXPECT_TRUE(m_editor.fileEncodingHoldsText());
    ASSERT_TRUE(m_editor.saveFile(path)) << m_editor.lastError().toStdString();
    // After the switch to UTF-8, the whole text is encoded in it, including the characters read
    // from the old single-byte file.
    EXPECT_EQ(readAll(path), QByteArray("\xe6\x97\xa5 -- M\xc3\xbcller \xe2\x82\xac"));
    EXPECT_FALSE(m_editor.isModified());
}

TEST_F(CodeEditorTest, PrintLinesCarryTheStylesOfTheText)
{
    ASSERT_TRUE(m_editor.setLanguage(QStringLiteral("MiniSQL")));
    m_editor.setText(QStringLiteral("SELECT x -- c\n\nFROM 'é'"));
    // One list of styled runs per line of text.
    const auto all = m_editor.printLines();
    ASSERT_EQ(all.size(), 3);
    ASSERT_EQ(all[0].size(), 5);
    EXPECT_EQ(all[0][0].text, QStringLiteral("SELECT"));
    EXPECT_TRUE(all[0][0].font.bold());
    EXPECT_EQ(all[0][0].foreground, m_editor.lexer()->color(CodeEditorLexer::Keyword));
    EXPECT_EQ(all[0][4].text, QStringLiteral("-- c"));
    EXPECT_EQ(all[0][4].foreground, m_editor.lexer()->color(CodeEditorLexer::Comment));
    // An empty line gives no runs.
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
    // The payload travels under the editor's own MIME type and comes back in the signal as text.
    control.setData(QLatin1String(CodeEditor::ControlMimeType), QByteArray("ABC"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &control, Qt::LeftButton, Qt::NoModifier);
    // Drag events go to the viewport, which receives drag and drop in a QAbstractScrollArea
    // widget.
    QCoreApplication::sendEvent(m_editor.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &control, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_editor.viewport(), &drop);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("ABC"));
    // The drop is only reported; no text is inserted.
    EXPECT_EQ(m_editor.text(), QString());
}

} // namespace
