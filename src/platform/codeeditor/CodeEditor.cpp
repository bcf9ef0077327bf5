/*
 * Wraps a QScintilla editor and converts between its UTF-8 byte positions and the line and
 * QString-column positions callers use. It loads and saves script files through ScriptFile,
 * keeping their encoding and setting typed line ends from the text. It swaps lexers by language
 * name and runs a code-list popup and a call tip whose contents the hosting window supplies
 * through signals. checkState is called after each edit, caret move and mouse action: it emits
 * selectionRangeChanged when the range moved and refreshes an open tip. A key press goes first to
 * the open list and tip, then to the Ctrl+Space shortcuts, then to Scintilla.
 */
#include "CodeEditor.h"

#include <QRegularExpression>

#include <ombRuntime/ScriptFile.h>

#include "CodeEditorFindDialog.h"
#include "CodeEditorGlobals.h"
#include "CodeEditorLexer.h"
#include "CodeListPopup.h"
#include "RunDirection.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscimacro.h>

#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>

namespace {
// Marker number of the marked line; its bit in a SCI_MARKERGET mask is 1 << 1 = 2.
constexpr int MarkerLine = 1;

// Letters, digits, _, #, @ and $ count as word characters, and so do both surrogate halves, so a
// character outside the BMP is never split from its pair when words are grown or filtered.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('@')
        || c == QLatin1Char('$') || c.isHighSurrogate() || c.isLowSurrogate();
}

// Draws a 16x16 rounded square in the colour with a darker border and the letter centred in bold
// white.
QIcon letterIcon(const QColor &back, const QString &letter)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(back);
    p.setPen(back.darker(140));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    return QIcon(pm);
}
} // namespace

// UTF-8 mode makes every Scintilla position a UTF-8 byte offset, which the conversion helpers rely
// on; the number margin is sized for five digits and marker 1 paints the marked line's background.
CodeEditor::CodeEditor(QWidget *parent)
    : QsciScintilla(parent)
    , m_codeListImages(defaultCodeListImages())
{
    // Right-to-left text takes its width, as it is painted (RunDirection.h).
    measureRunsLeftToRight();
    setUtf8(true);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(fixed);
    setMarginsFont(fixed);
    setMarginLineNumbers(0, true);
    setMarginWidth(0, QStringLiteral("00000"));
    setFolding(BoxedTreeFoldStyle, 2);
    setAutoIndent(true);
    setTabWidth(4);
    setBraceMatching(SloppyBraceMatch);
    setCallTipsStyle(CallTipsNone);
    setAutoCompletionSource(AcsNone);
    markerDefine(Background, MarkerLine);
    setMarkerBackgroundColor(QColor(255, 240, 150), MarkerLine);
    m_popup = new CodeListPopup(this);
    m_popup->hide();
    m_macro = new QsciMacro(this);

    connect(m_popup, &CodeListPopup::chosen, this, &CodeEditor::chooseCodeListItem);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { checkState(); });
    // The flag is consumed by checkState, which refreshes an open tip when it is set.
    connect(this, &QsciScintilla::textChanged, this, [this] { m_textChanged = true; });
    // Whatever fills an empty document decides how typed lines end: a file
    // opened, a text put in by any caller (generated, retrieved, from the
    // history), a paste over the whole text.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
        [this](int, int type, const char *, int length, int, int, int, int, int, int) {
            // The insert filled the document only if the document is now exactly as long as the
            // insert, so it was empty before: 12 bytes inserted with SCI_GETLENGTH 12.
            if ((type & SC_MOD_INSERTTEXT) && length > 0 && SendScintilla(SCI_GETLENGTH) == length)
                followTextLineEnd();
        });

    setLanguage(QStringLiteral("SQL"));
}

// The lexer is detached before it is deleted, so the editor never holds a pointer to a freed
// lexer.
CodeEditor::~CodeEditor()
{
    setLexer(nullptr);
    delete m_lexer;
}

QList<QIcon> CodeEditor::defaultCodeListImages()
{
    return { letterIcon(QColor(128, 64, 160), QStringLiteral("f")),
        letterIcon(QColor(40, 110, 190), QStringLiteral("S")) };
}

QStringList CodeEditor::builtInLanguages()
{
    return { QStringLiteral("SQL"), QStringLiteral("C/C++"), QStringLiteral("Java"), QStringLiteral("HTML"),
        QStringLiteral("Basic") };
}

// ---- text and files -------------------------------------------------------

void CodeEditor::setText(const QString &text)
{
    // The tip and the list are closed first because their positions belong to the old text;
    // checkState then reports the new selection.
    closeTip();
    cancelCodeList();
    QsciScintilla::setText(text);
    checkState();
}

bool CodeEditor::openFile(const QString &path, qint64 maxBytes)
{
    const ScriptFile file = ScriptFile::read(path, maxBytes);
    m_lastOpenStatus = file.status();
    // On failure the status and error are kept and the document stays as it was.
    if (!file.ok()) {
        m_lastError = file.error();
        return false;
    }
    closeTip();
    cancelCodeList();
    // Appended with its length: a zero byte in the file must not cut the text short.
    QsciScintilla::setText(QString());
    const QByteArray utf8Text = file.text().toUtf8();
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8Text.size()), utf8Text.constData());
    checkState();
    // A load is not an undoable edit: undo history starts empty and the document unmodified.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
    // The cast relies on FileEncoding sharing ScriptFile::Encoding's values.
    m_fileEncoding = static_cast<FileEncoding>(file.encoding());
    m_lastError.clear();
    return true;
}

void CodeEditor::followTextLineEnd()
{
    // The first line's break decides: only it is read, whatever the text's size.
    const long length = SendScintilla(SCI_GETLENGTH);
    const long at = SendScintilla(SCI_GETLINEENDPOSITION, 0UL);
    const auto charAt = [this, length](long position) {
        return position < length ? char(SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(position))) : '\0';
    };
    if (at >= length) {
#ifdef Q_OS_WIN
        setEolMode(EolWindows);
#else
        setEolMode(EolUnix);
#endif
    } else if (charAt(at) == '\n')
        setEolMode(EolUnix);
    else if (charAt(at + 1) == '\n')
        setEolMode(EolWindows);
    else
        setEolMode(EolMac);
}

QString CodeEditor::encodingName(FileEncoding encoding)
{
    return ScriptFile::encodingName(static_cast<ScriptFile::Encoding>(encoding));
}

bool CodeEditor::fileEncodingHoldsText() const
{
    // Only Windows-1252 can fail; for it the whole text is encoded as a trial, while every other
    // encoding returns true without checking.
    return m_fileEncoding != Windows1252
        || ScriptFile::encode(documentText(), ScriptFile::Encoding::Windows1252).has_value();
}

QString CodeEditor::documentText() const
{
    // text() stops at the first zero byte; the document goes by its length.
    const int length = static_cast<int>(SendScintilla(SCI_GETLENGTH));
    // The bytes are cut to the document's length, so nothing past the text is decoded.
    return QString::fromUtf8(bytes(0, length).left(length));
}

bool CodeEditor::saveFile(const QString &path)
{
    // The text is written in the encoding read or last set; on failure the modified flag stays set
    // and ScriptFile's message goes to lastError.
    QString error;
    if (!ScriptFile::write(path, documentText(), static_cast<ScriptFile::Encoding>(m_fileEncoding), &error)) {
        m_lastError = error;
        return false;
    }
    setModified(false);
    m_lastError.clear();
    return true;
}

QByteArray CodeEditor::lineBytes(int line) const
{
    // A line outside the text gives an empty array; otherwise the bytes run from the line start to
    // its end position, without the line break.
    if (line < 0 || line >= lines())
        return {};
    const int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, line));
    const int end = static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, line));
    QByteArray b = bytes(start, end);
    b.truncate(end - start);
    return b;
}

QString CodeEditor::lineText(int line) const
{
    return QString::fromUtf8(lineBytes(line));
}

// ---- positions ------------------------------------------------------------

int CodeEditor::positionFromLineColumn(int line, int column) const
{
    // The line is clamped into the document and the column into the line's QString length.
    line = std::clamp(line, 0, std::max(0, lines() - 1));
    const int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, line));
    const QString s = lineText(line);
    column = std::clamp(column, 0, static_cast<int>(s.size()));
    // A column between the two halves of a surrogate pair moves back to the pair's start, so the
    // position never falls inside a UTF-8 sequence.
    if (column > 0 && column < s.size() && s.at(column).isLowSurrogate())
        --column;
    // The offset is the UTF-8 size of the characters left of the column: on the line "é a", column
    // 2 lies 3 bytes past the line start.
    return start + static_cast<int>(QStringView(s).left(column).toUtf8().size());
}

void CodeEditor::lineColumnFromPosition(int position, int *line, int *column) const
{
    const int length = static_cast<int>(SendScintilla(SCI_GETLENGTH));
    position = std::clamp(position, 0, length);
    const int l = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position));
    const int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, l));
    const QByteArray b = lineBytes(l);
    // The offset is capped at the line's bytes, so a position inside the line break maps to the
    // line's last column.
    int off = std::min(position - start, static_cast<int>(b.size()));
    // Steps back over continuation bytes (10xxxxxx) to the start of the character: in "aé", byte
    // offset 2 falls inside é and becomes 1, giving column 1.
    while (off > 0 && off < b.size() && (static_cast<unsigned char>(b.at(off)) & 0xC0) == 0x80)
        --off;
    *line = l;
    *column = static_cast<int>(QString::fromUtf8(b.left(off)).size());
}

int CodeEditor::caretPosition() const
{
    return static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
}

CodeRange CodeEditor::selectionRange() const
{
    CodeRange r;
    lineColumnFromPosition(static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART)), &r.startLine, &r.startColumn);
    lineColumnFromPosition(static_cast<int>(SendScintilla(SCI_GETSELECTIONEND)), &r.endLine, &r.endColumn);
    return r;
}

void CodeEditor::setSelectionRange(const CodeRange &range, bool scrollIntoView)
{
    int a = positionFromLineColumn(range.startLine, range.startColumn);
    int c = positionFromLineColumn(range.endLine, range.endColumn);
    // The two ends are put in order, so a range given end-first selects the same text.
    if (c < a)
        std::swap(a, c);
    // SCI_SETSEL scrolls the caret into view; setting the current position and the anchor
    // separately does not.
    if (scrollIntoView) {
        SendScintilla(SCI_SETSEL, a, c);
    } else {
        SendScintilla(SCI_SETCURRENTPOS, c);
        SendScintilla(SCI_SETANCHOR, a);
    }
    checkState();
}

void CodeEditor::replaceSelection(const QString &text)
{
    replaceSelectedText(text);
    checkState();
}

void CodeEditor::insertTextAt(int line, int column, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The line and column are clamped as in positionFromLineColumn before the text goes in.
    SendScintilla(SCI_INSERTTEXT, static_cast<unsigned long>(positionFromLineColumn(line, column)), utf8.constData());
    checkState();
}

void CodeEditor::setCaret(int line, int column, bool scrollIntoView)
{
    // The caret is an empty selection at the given line and column.
    setSelectionRange(CodeRange { line, column, line, column }, scrollIntoView);
}

int CodeEditor::caretLine() const
{
    int l = 0, c = 0;
    lineColumnFromPosition(caretPosition(), &l, &c);
    return l;
}

int CodeEditor::caretColumn() const
{
    int l = 0, c = 0;
    lineColumnFromPosition(caretPosition(), &l, &c);
    return c;
}

// ---- marked line ----------------------------------------------------------

bool CodeEditor::markIsAt(int line) const
{
    // Tests marker 1's bit in the line's marker mask; a negative line never counts as marked.
    return line >= 0 && (SendScintilla(SCI_MARKERGET, line) & (1L << MarkerLine)) != 0;
}

void CodeEditor::setMarkedLine(int line)
{
    // If the marker is still on the remembered line, one delete there is enough; if edits moved or
    // removed it, a sweep over all lines clears it.
    if (markIsAt(m_markLine))
        markerDelete(m_markLine, MarkerLine);
    else if (m_markLine >= 0)
        markerDeleteAll(MarkerLine); // moved by an edit, or gone with the text
    m_markLine = -1;
    // A line outside the text leaves no mark and m_markLine at -1.
    if (line >= 0 && line < lines()) {
        markerAdd(line, MarkerLine);
        m_markLine = line;
    }
}

int CodeEditor::markedLine() const
{
    // Only setMarkedLine puts this marker anywhere.
    if (m_markLine < 0 || markIsAt(m_markLine))
        return m_markLine;
    return static_cast<int>(SendScintilla(SCI_MARKERNEXT, 0, 1L << MarkerLine));
}

// ---- words and tokens -----------------------------------------------------

QString CodeEditor::wordAt(int line, int column) const
{
    const QString s = lineText(line);
    // Empty when the column is outside the line or not on a word character.
    if (column < 0 || column >= s.size() || !isWordChar(s.at(column)))
        return {};
    // Grows both ways over word characters: on "a.bc_d", column 3 gives "bc_d".
    int a = column, b = column + 1;
    while (a > 0 && isWordChar(s.at(a - 1)))
        --a;
    while (b < s.size() && isWordChar(s.at(b)))
        ++b;
    return s.mid(a, b - a);
}

QString CodeEditor::wordAtCaret() const
{
    int l = 0, c = 0;
    lineColumnFromPosition(caretPosition(), &l, &c);
    const QString w = wordAt(l, c);
    // A caret just past a word, on a space or at the line end, falls back to the character on its
    // left.
    return w.isEmpty() ? wordAt(l, c - 1) : w;
}

QString CodeEditor::wordBeforeCaret() const
{
    int l = 0, c = 0;
    lineColumnFromPosition(caretPosition(), &l, &c);
    const QString s = lineText(l);
    // Scans left from the caret over word characters: with the caret after "sel" in "x sel", the
    // result is "sel".
    int a = std::min(c, static_cast<int>(s.size()));
    while (a > 0 && isWordChar(s.at(a - 1)))
        --a;
    return s.mid(a, c - a);
}

CodeEditor::TokenKind CodeEditor::tokenKindAtCaret()
{
    const int pos = caretPosition();
    // A caret at the start of the text has no character before it.
    if (pos <= 0)
        return TokenNone;
    // SCI_POSITIONBEFORE steps back a whole UTF-8 character, so ch is the single character before
    // the caret.
    const int prev = static_cast<int>(SendScintilla(SCI_POSITIONBEFORE, pos));
    const QString ch = QString::fromUtf8(bytes(prev, pos).left(pos - prev));
    if (ch.isEmpty() || ch.at(0).isSpace())
        return TokenNone;
    const bool word = isWordChar(ch.at(0));
    // Without a lexer, only the word and operator split is known.
    if (!lexer())
        return word ? TokenWord : TokenOperator;
    // A lexer decides a word's style only once it sees the character after it.
    const long lineEnd = SendScintilla(SCI_GETLINEENDPOSITION, SendScintilla(SCI_LINEFROMPOSITION, pos));
    // Styling runs to one byte past the caret's line end, or with -1 to the end of the text when
    // that line is the last.
    SendScintilla(SCI_COLOURISE, 0, lineEnd < SendScintilla(SCI_GETLENGTH) ? lineEnd + 1 : -1L);
    // The kind is read from words in the style's description, lower-cased; the test order settles
    // a description with several words, so comment wins over string. For example, a description
    // such as "Line comment" gives TokenComment.
    const QString d = lexer()->description(static_cast<int>(SendScintilla(SCI_GETSTYLEAT, prev))).toLower();
    if (d.contains(QLatin1String("comment")))
        return TokenComment;
    if (d.contains(QLatin1String("string")) || d.contains(QLatin1String("character")))
        return TokenString;
    if (d.contains(QLatin1String("number")))
        return TokenNumber;
    if (d.contains(QLatin1String("keyword")))
        return TokenKeyword;
    if (d.contains(QLatin1String("operator")))
        return TokenOperator;
    return word ? TokenWord : TokenOperator;
}

// ---- languages ------------------------------------------------------------

bool CodeEditor::setLanguage(const QString &name)
{
    QsciLexer *chosen = nullptr;
    QString canonical = name;
    // Registered word-list languages are tried first, so one registered under a built-in name
    // takes its place, and the name is kept as given; a built-in matched in any case takes its own
    // spelling, so "sql" becomes "SQL".
    if (auto def = CodeEditorGlobals::findLanguage(name)) {
        auto *words = new CodeEditorLexer(name, *def, this);
        words->setTextReader(m_textReader);
        chosen = words;
    } else if (name.compare(QLatin1String("SQL"), Qt::CaseInsensitive) == 0) {
        chosen = new QsciLexerSQL(this);
        canonical = QStringLiteral("SQL");
    } else if (name.compare(QLatin1String("C/C++"), Qt::CaseInsensitive) == 0) {
        chosen = new QsciLexerCPP(this);
        canonical = QStringLiteral("C/C++");
    } else if (name.compare(QLatin1String("Java"), Qt::CaseInsensitive) == 0) {
        chosen = new QsciLexerJava(this);
        canonical = QStringLiteral("Java");
    } else if (name.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0) {
        chosen = new QsciLexerHTML(this);
        canonical = QStringLiteral("HTML");
    } else if (name.compare(QLatin1String("Basic"), Qt::CaseInsensitive) == 0) {
        // Basic is a word-list lexer on a built-in definition and, unlike registered languages, is
        // never given the text reader.
        chosen = new CodeEditorLexer(QStringLiteral("Basic"), CodeEditorLanguage::basic(), this);
        canonical = QStringLiteral("Basic");
    } else {
        return false;
    }
    // The QScintilla lexers get the system fixed font; CodeEditorLexer instances keep their fonts
    // as they are.
    if (!qobject_cast<CodeEditorLexer *>(chosen)) {
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        chosen->setDefaultFont(fixed);
        chosen->setFont(fixed, -1);
    }
    // The old lexer is deleted only after setLexer has moved the editor to the new one; an unknown
    // name has already returned without creating or freeing anything.
    QsciLexer *old = m_lexer;
    m_lexer = chosen;
    setLexer(chosen);
    delete old;
    m_languageName = canonical;
    return true;
}

void CodeEditor::setTextReader(std::shared_ptr<const CodeTextReader> reader)
{
    m_textReader = std::move(reader);
    // The reader is passed on at once only to a registered word-list lexer; later setLanguage
    // calls hand it to each new registered lexer.
    if (auto *words = qobject_cast<CodeEditorLexer *>(m_lexer); words && m_languageName != QLatin1String("Basic"))
        words->setTextReader(m_textReader);
}

// ---- code list ------------------------------------------------------------

void CodeEditor::showCodeList()
{
    // Any open list is closed, then the handler gets an empty list holding the images to fill; a
    // list still empty after the handler shows nothing.
    cancelCodeList();
    m_codeList.clear();
    m_codeList.setImageList(m_codeListImages);
    emit codeListOpening(&m_codeList);
    if (m_codeList.count() == 0)
        return;
    const int caret = caretPosition();
    // The list starts, in bytes, where the partial word before the caret begins: caret 20 after
    // "sel" gives 17. filterCodeList matches what lies between this start and the caret.
    m_listStartPos = caret - static_cast<int>(wordBeforeCaret().toUtf8().size());
    m_popup->fill(m_codeList);
    // The popup is placed one text line below the word's start, mapped to global coordinates.
    const int x = static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0, static_cast<long>(m_listStartPos)));
    const int y = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0, static_cast<long>(m_listStartPos)));
    const int h = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, static_cast<unsigned long>(caretLine())));
    m_popup->move(viewport()->mapToGlobal(QPoint(x, y + h)));
    m_popup->show();
}

bool CodeEditor::isCodeListVisible() const
{
    return m_popup && m_popup->isVisible();
}

void CodeEditor::cancelCodeList()
{
    if (m_popup)
        m_popup->hide();
}

void CodeEditor::chooseCodeListItem(int index)
{
    // An index outside the list is ignored; the list is closed before the handler inserts the
    // item, and checkState reports the caret move that follows.
    if (index < 0 || index >= m_codeList.count())
        return;
    cancelCodeList();
    m_codeList.setSelectedIndex(index);
    emit codeListChoice(&m_codeList);
    checkState();
}

void CodeEditor::filterCodeList()
{
    const int caret = caretPosition();
    // A caret moved left of the list start, for example by backspacing past it, closes the list.
    if (caret < m_listStartPos) {
        cancelCodeList();
        return;
    }
    QByteArray typedBytes = bytes(m_listStartPos, caret);
    typedBytes.truncate(caret - m_listStartPos);
    const QString typed = QString::fromUtf8(typedBytes);
    // Any non-word character between the start and the caret ends the list.
    for (QChar c : typed) {
        if (!isWordChar(c)) {
            cancelCodeList();
            return;
        }
    }
    // The row findItem gives for the typed text becomes the selection of both the list and the
    // popup.
    const int row = m_codeList.findItem(typed);
    m_codeList.setSelectedIndex(row);
    m_popup->selectRow(row);
}

// ---- tips -----------------------------------------------------------------

void CodeEditor::requestTip()
{
    // A request made from inside a tipContent handler is ignored.
    if (m_inTipUpdate)
        return;
    CodeTip request;
    emit tipRequested(&request);
    // Kind 0 means the handler wants no tip.
    if (request.kind() == 0)
        return;
    // The flag set around the emit makes requestTip and updateTip calls from the handler return at
    // once.
    m_inTipUpdate = true;
    m_tip.reset();
    m_tip.setKind(request.kind());
    // The tip is anchored at the caret of the request, and showTipText always shows it there.
    m_tipPos = caretPosition();
    emit tipContent(&m_tip);
    m_inTipUpdate = false;
    // A handler that closes the tip or leaves it unfilled gets no tip.
    if (m_tip.closeRequested() || !m_tip.isFilled()) {
        closeTip();
        return;
    }
    m_tipOpen = true;
    // These become the baseline for checkState, so the request itself counts as neither a move nor
    // an edit.
    m_lastRange = selectionRange();
    m_textChanged = false;
    showTipText();
}

void CodeEditor::updateTip()
{
    if (!m_tipOpen || m_inTipUpdate)
        return;
    m_inTipUpdate = true;
    // The tip is drawn again only if the highlighted argument changed or Scintilla took the tip
    // down.
    const int before = m_tip.highlightedArgument();
    emit tipContent(&m_tip);
    m_inTipUpdate = false;
    if (m_tip.closeRequested() || !m_tip.isFilled()) {
        closeTip();
        return;
    }
    if (before != m_tip.highlightedArgument() || !SendScintilla(SCI_CALLTIPACTIVE))
        showTipText();
}

void CodeEditor::showTipText()
{
    const QString text = m_tip.text();
    // Scintilla takes its tip down on some keys of its own; the tip stays up
    // until the handler closes it, so it is shown again where it was.
    if (!SendScintilla(SCI_CALLTIPACTIVE))
        SendScintilla(SCI_CALLTIPSHOW, static_cast<unsigned long>(m_tipPos), text.toUtf8().constData());
    int s = -1, e = -1;
    // argumentSpan gives QString indexes and Scintilla wants byte offsets, so each end becomes the
    // UTF-8 size of the text before it: in "f(é, x)" a span from 5 to 6 becomes bytes 6 to 7. s <
    // 0 clears the highlight.
    CodeTip::argumentSpan(text, m_tip.highlightedArgument(), &s, &e);
    if (s < 0)
        SendScintilla(SCI_CALLTIPSETHLT, 0, 0L);
    else
        SendScintilla(SCI_CALLTIPSETHLT, static_cast<unsigned long>(QStringView(text).left(s).toUtf8().size()),
            static_cast<long>(QStringView(text).left(e).toUtf8().size()));
}

void CodeEditor::closeTip()
{
    // The state is cleared first; the Scintilla tip is cancelled only when it is shown.
    m_tipOpen = false;
    m_tip.reset();
    if (SendScintilla(SCI_CALLTIPACTIVE))
        SendScintilla(SCI_CALLTIPCANCEL);
}

// ---- notifications --------------------------------------------------------

void CodeEditor::checkState()
{
    // Guards against re-entry, since handlers of selectionRangeChanged or tipContent may move the
    // caret and call back here.
    if (m_inCheck)
        return;
    m_inCheck = true;
    const CodeRange r = selectionRange();
    const bool moved = r != m_lastRange;
    if (moved) {
        m_lastRange = r;
        emit selectionRangeChanged(r);
    }
    // An open tip is refreshed only on a real change: a moved selection or text changed since the
    // last check.
    if (m_tipOpen && (moved || m_textChanged))
        updateTip();
    // The text-change flag is consumed here whether or not a tip is open.
    m_textChanged = false;
    m_inCheck = false;
}

int CodeEditor::virtualKey(const QKeyEvent *event)
{
    const int k = event->key();
    // F1 to F24 map to 112 to 135, so F4 gives 115, the value of KeyF4.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    // Qt's codes for A to Z and 0 to 9 are their ASCII values, the same as the virtual-key codes.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k;
    switch (k) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    // Keys not listed report 0.
    default:
        return 0;
    }
}

void CodeEditor::keyPressEvent(QKeyEvent *event)
{
    // keyDown is emitted for every key before the list, the tip or the editor act on it.
    emit keyDown(virtualKey(event), event->modifiers());

    // With the list up, navigation keys move its selection and are consumed; Return, Enter and Tab
    // choose the current row, or with none close the list and go on to the editor.
    if (isCodeListVisible()) {
        switch (event->key()) {
        case Qt::Key_Up:
            m_popup->moveSelection(-1);
            m_codeList.setSelectedIndex(m_popup->currentRow());
            return;
        case Qt::Key_Down:
            m_popup->moveSelection(1);
            m_codeList.setSelectedIndex(m_popup->currentRow());
            return;
        case Qt::Key_PageUp:
            m_popup->moveSelection(-9);
            m_codeList.setSelectedIndex(m_popup->currentRow());
            return;
        case Qt::Key_PageDown:
            m_popup->moveSelection(9);
            m_codeList.setSelectedIndex(m_popup->currentRow());
            return;
        case Qt::Key_Escape:
            cancelCodeList();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            if (m_popup->currentRow() >= 0) {
                chooseCodeListItem(m_popup->currentRow());
                return;
            }
            cancelCodeList();
            break;
        default:
            break;
        }
    }
    // Escape closes an open tip and does not reach the editor.
    if (m_tipOpen && event->key() == Qt::Key_Escape) {
        closeTip();
        return;
    }
    // Shift and keypad are masked out so that Ctrl+Space and Ctrl+Shift+Space both match; Shift
    // then picks the tip over the list.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (event->key() == Qt::Key_Space && mods == Qt::ControlModifier) {
        if (event->modifiers() & Qt::ShiftModifier)
            requestTip();
        else
            showCodeList();
        return;
    }
    const QString t = event->text();
    // Emitted for one printable character without Ctrl or Alt, only when the editor is writable,
    // and before the editor inserts it.
    if (t.size() == 1 && t.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && !isReadOnly())
        emit charTyped(t.at(0));

    QsciScintilla::keyPressEvent(event);

    // After the editor has handled the key, an open list filters again on the text typed since its
    // start.
    if (isCodeListVisible())
        filterCodeList();
    checkState();
}

void CodeEditor::mousePressEvent(QMouseEvent *event)
{
    // A click closes the code list before the caret moves.
    cancelCodeList();
    QsciScintilla::mousePressEvent(event);
    checkState();
}

void CodeEditor::mouseReleaseEvent(QMouseEvent *event)
{
    QsciScintilla::mouseReleaseEvent(event);
    checkState();
}

void CodeEditor::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags carrying the control format are accepted here instead of being treated as text.
    if (event->mimeData()->hasFormat(QLatin1String(ControlMimeType))) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

void CodeEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(QLatin1String(ControlMimeType))) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragMoveEvent(event);
}

void CodeEditor::dropEvent(QDropEvent *event)
{
    // The payload is decoded as UTF-8 and passed on with the drop point; nothing is inserted into
    // the text.
    if (event->mimeData()->hasFormat(QLatin1String(ControlMimeType))) {
        event->acceptProposedAction();
        emit controlDropped(
            QString::fromUtf8(event->mimeData()->data(QLatin1String(ControlMimeType))), event->position().toPoint());
        return;
    }
    QsciScintilla::dropEvent(event);
}
