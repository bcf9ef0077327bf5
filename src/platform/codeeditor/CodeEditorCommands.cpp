// The editor's commands, find and replace, and the lines it hands to printing.
#include "CodeEditor.h"

#include "CodeEditorFindDialog.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qscimacro.h>

// ---- commands -------------------------------------------------------------

void CodeEditor::executeCommand(int command)
{
    switch (command) {
    case CmdFind:
    case CmdReplace:
    case CmdFindReplace: {
        CodeEditorFindDialog *dlg = findDialog();
        // Replace mode is on for CmdReplace and CmdFindReplace. Only CmdFind opens the dialog with
        // the replace field hidden.
        dlg->setReplaceMode(command != CmdFind);
        const QString sel = selectedText();
        // A selection seeds the search only when it is non-empty and lies on one line. Selecting
        // "foo\nbar", or selecting nothing, seeds with the word at the caret instead.
        const QString seed = !sel.isEmpty() && !sel.contains(QLatin1Char('\n')) ? sel : wordAtCaret();
        // When both the selection and the caret word are empty, the dialog keeps whatever find
        // text it had before.
        if (!seed.isEmpty())
            dlg->setFindText(seed);
        dlg->show();
        dlg->raise();
        break;
    }
    case CmdFindNext:
        // Find Next does nothing until a find command has created the dialog, because the search
        // uses that dialog's text and option boxes.
        if (m_findDialog)
            m_findDialog->findNext();
        break;
    case CmdRecordMacro:
        // One command toggles recording on and off. m_hasMacro is set only when a recording ends,
        // so playMacro has nothing to play before the first finished recording.
        if (m_recording) {
            m_macro->endRecording();
            m_recording = false;
            m_hasMacro = true;
        } else {
            m_macro->startRecording();
            m_recording = true;
        }
        break;
    case CmdPlayMacro:
        playMacro();
        break;
    case CmdFunctionTip:
        requestTip();
        break;
    case CmdCodeList:
        showCodeList();
        break;
    default:
        break;
    }
}

void CodeEditor::playMacro()
{
    // Playing is refused while a recording is running and when no recording has been finished yet.
    if (m_recording || !m_hasMacro)
        return;
    m_macro->play();
    checkState();
}

CodeEditorFindDialog *CodeEditor::findDialog()
{
    // The dialog is created on first use with the editor as its parent and then reused. Its text
    // and options therefore persist between openings, and Qt deletes it with the editor.
    if (!m_findDialog) {
        m_findDialog = new CodeEditorFindDialog(this);
        m_findDialog->setObjectName(QStringLiteral("codeEditorFindDialog"));
    }
    return m_findDialog;
}

unsigned long CodeEditor::searchFlags(const FindOptions &o) const
{
    unsigned long f = 0;
    if (o.matchCase)
        f |= SCFIND_MATCHCASE;
    if (o.wholeWord)
        f |= SCFIND_WHOLEWORD;
    // Regular expressions use Scintilla's C++11 regex engine rather than its default regex syntax.
    if (o.regExp)
        f |= SCFIND_REGEXP | SCFIND_CXX11REGEX;
    return f;
}

bool CodeEditor::findNext(const QString &text, const FindOptions &options)
{
    if (text.isEmpty())
        return false;
    // Scintilla works on UTF-8 bytes, so the needle is converted and its byte length is passed,
    // not its QString length.
    const QByteArray needle = text.toUtf8();
    SendScintilla(SCI_SETSEARCHFLAGS, searchFlags(options));
    const long length = SendScintilla(SCI_GETLENGTH);
    const long selStart = SendScintilla(SCI_GETSELECTIONSTART);
    const long selEnd = SendScintilla(SCI_GETSELECTIONEND);
    // The lambda sets the target range and searches in it. SCI_SEARCHINTARGET answers the match
    // start or -1, and on success leaves the target set to the match.
    auto search = [&](long from, long to) {
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
        return SendScintilla(SCI_SEARCHINTARGET, static_cast<unsigned long>(needle.size()), needle.constData());
    };
    // A backward search gives Scintilla a target whose start lies after its end.
    long found = options.backwards ? search(selStart, 0) : search(selEnd, length);
    // Wrapping searches the part not yet covered. For example, with a selection of 10..15 in 100
    // bytes, a forward search tries 15..100 and then 0..10, and a backward search tries 10..0 and
    // then 100..15.
    if (found < 0 && options.wrap)
        found = options.backwards ? search(length, selEnd) : search(0, selStart);
    if (found < 0)
        return false;
    // After a successful search the target is the match, so its end gives the extent to select.
    const long end = SendScintilla(SCI_GETTARGETEND);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(found), end);
    checkState();
    return true;
}

// Replaces only when the current selection is exactly one match. In every case it then moves on to
// the next match, so the first click after a plain find replaces that match and selects the next
// one.
bool CodeEditor::replaceCurrent(const QString &find, const QString &with, const FindOptions &options)
{
    if (find.isEmpty())
        return false;
    const QByteArray needle = find.toUtf8();
    const QByteArray repl = with.toUtf8();
    const long selStart = SendScintilla(SCI_GETSELECTIONSTART);
    const long selEnd = SendScintilla(SCI_GETSELECTIONEND);
    bool replaced = false;
    // An empty selection is never replaced. The call then only searches.
    if (selEnd > selStart) {
        SendScintilla(SCI_SETSEARCHFLAGS, searchFlags(options));
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(selStart), selEnd);
        const long found
            = SendScintilla(SCI_SEARCHINTARGET, static_cast<unsigned long>(needle.size()), needle.constData());
        // The match must start at the selection start and end at its end. A selection that holds
        // the text plus anything more is left unchanged.
        if (found == selStart && SendScintilla(SCI_GETTARGETEND) == selEnd) {
            // With regExp, SCI_REPLACETARGETRE substitutes the match's tagged groups into the
            // replacement. Both calls answer the inserted length in bytes.
            const long len = SendScintilla(options.regExp ? SCI_REPLACETARGETRE : SCI_REPLACETARGET,
                static_cast<unsigned long>(repl.size()), repl.constData());
            // For a forward search the caret goes after the new text, and for a backward search
            // before it. The findNext below then cannot match inside what was just inserted.
            SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(options.backwards ? found : found + len));
            replaced = true;
        }
    }
    // When no further match exists, the selection collapses to the caret. The dialog's replaceOne
    // reads an empty selection as "nothing more found".
    if (!findNext(find, options)) {
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(caret));
        checkState();
    }
    return replaced;
}

// Always scans from the start of the document forward, ignoring the backwards and wrap options,
// and answers the number of replacements.
int CodeEditor::replaceAll(const QString &find, const QString &with, const FindOptions &options)
{
    if (find.isEmpty())
        return 0;
    const QByteArray needle = find.toUtf8();
    const QByteArray repl = with.toUtf8();
    SendScintilla(SCI_SETSEARCHFLAGS, searchFlags(options));
    int count = 0;
    long pos = 0;
    // A single undo action lets one undo revert every replacement at once.
    beginUndoAction();
    for (;;) {
        // The length is read again on each pass because each replacement changes it. pos may equal
        // the length, so an empty match at the very end can still be found.
        const long length = SendScintilla(SCI_GETLENGTH);
        if (pos > length)
            break;
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(pos), length);
        const long found
            = SendScintilla(SCI_SEARCHINTARGET, static_cast<unsigned long>(needle.size()), needle.constData());
        if (found < 0)
            break;
        const long foundEnd = SendScintilla(SCI_GETTARGETEND);
        const long len = SendScintilla(options.regExp ? SCI_REPLACETARGETRE : SCI_REPLACETARGET,
            static_cast<unsigned long>(repl.size()), repl.constData());
        ++count;
        // Searching resumes after the replacement. Replacing "a" with "aa" therefore never meets
        // its own output.
        pos = found + len;
        // An empty match would be found again at the same place forever.
        if (foundEnd == found)
            pos = SendScintilla(SCI_POSITIONAFTER, static_cast<unsigned long>(pos));
        // After an empty match, the document has grown to length + len. Once the step past the
        // match has reached that end, nothing is left to search. Example: "$" on "ab" inserts "X"
        // at 2, pos becomes 3, which is not less than 2 + 1, so the loop stops.
        if (foundEnd == found && pos >= length + len)
            break;
    }
    endUndoAction();
    checkState();
    return count;
}

// ---- printing -------------------------------------------------------------

QList<QList<CodeEditorPrintRun>> CodeEditor::printLines(bool selectionOnly)
{
    // Lexes the whole document first (end -1 means to the end), so every style read below is
    // current.
    SendScintilla(SCI_COLOURISE, 0, -1L);
    int first = 0, last = lines() - 1;
    // With a selection, output covers whole lines from its start line to its end line. Without
    // one, every line is printed even when selectionOnly is set.
    if (selectionOnly && hasSelection()) {
        const CodeRange r = selectionRange();
        first = r.startLine;
        last = r.endLine;
    }
    QList<QList<CodeEditorPrintRun>> out;
    for (int line = first; line <= last; ++line) {
        QList<CodeEditorPrintRun> runs;
        const int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, line));
        const QByteArray b = lineBytes(line);
        int i = 0;
        // Splits the line into runs of equal style, byte by byte. For example, "Dim x" styled
        // keyword, blank, identifier yields three runs.
        while (i < b.size()) {
            const int style = static_cast<int>(SendScintilla(SCI_GETSTYLEAT, static_cast<unsigned long>(start + i)));
            int j = i + 1;
            while (j < b.size() && SendScintilla(SCI_GETSTYLEAT, static_cast<unsigned long>(start + j)) == style)
                ++j;
            CodeEditorPrintRun run;
            run.text = QString::fromUtf8(b.mid(i, j - i));
            // Without a lexer, every run takes the editor's own font and colours.
            run.font = lexer() ? lexer()->font(style) : font();
            run.foreground = lexer() ? lexer()->color(style) : color();
            run.background = lexer() ? lexer()->paper(style) : paper();
            runs.append(run);
            i = j;
        }
        out.append(runs);
    }
    return out;
}
