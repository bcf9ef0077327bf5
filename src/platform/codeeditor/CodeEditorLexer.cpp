/*
 * Colours a word-list language and sets fold levels, as a QScintilla custom lexer. Without a text
 * reader, it scans line by line and carries a small state (inside a block comment or a string,
 * plus the fold depth) in each line's Scintilla line state. Once a reader is set, the reader
 * supplies styled regions and resume points, cached in byte offsets, and only the gaps between
 * regions are tokenised by the same codeToken rules. Edits reported through SCN_MODIFIED drop the
 * cache back to the last resume point at or before the edited place. styleText reads forward only
 * as far as the lines it must style.
 */
#include "CodeEditorLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <algorithm>

namespace {
// Line state: low byte 0 = plain, 1 = inside a block comment, 2 + k = inside a
// string opened by delimiter k; the bits above hold the fold depth at line end.
constexpr int StateMask = 0xff;
constexpr int InBlockComment = 1;
// For example, with delimiters {"\"", "'"}, a line ending inside an open ' string stores 3 in the
// low byte.
constexpr int InStringBase = 2;

bool startsAt(const QByteArray &bytes, int i, const QByteArray &what)
{
    // An empty pattern never matches, so a language with no block comment, for instance, never
    // enters one.
    return !what.isEmpty() && bytes.size() - i >= what.size()
        && std::equal(what.begin(), what.end(), bytes.begin() + i);
}

// startsAt within bytes[..end).
bool startsWithin(const QByteArray &bytes, int i, int end, const QByteArray &what)
{
    // Bounding by end keeps a symbol in a gap from reaching into the reader region that follows.
    return !what.isEmpty() && end - i >= what.size() && std::equal(what.begin(), what.end(), bytes.begin() + i);
}

int styleOf(CodeTextReader::Kind kind)
{
    switch (kind) {
    case CodeTextReader::Kind::String:
        return CodeEditorLexer::String;
    case CodeTextReader::Kind::Name:
        return CodeEditorLexer::Identifier;
    case CodeTextReader::Kind::Comment:
        return CodeEditorLexer::Comment;
    case CodeTextReader::Kind::Command:
        return CodeEditorLexer::Command;
    case CodeTextReader::Kind::Data:
        return CodeEditorLexer::Data;
    }
    return CodeEditorLexer::Default;
}

// Whether the bytes are ASCII alone (one pass without a branch per byte).
bool isAscii(QByteArrayView bytes)
{
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    // OR-ing every byte sets bit 7 exactly when some byte is 0x80 or above, which means non-ASCII
    // in UTF-8.
    return any < 0x80;
}

// UTF-16 offsets of a text read from UTF-8 bytes, turned into byte offsets,
// asked in order. In ASCII (as most scripts are) each offset is its byte's.
class ByteOffsets
{
public:
    ByteOffsets(QByteArrayView utf8, bool ascii)
        : m_utf8(utf8)
        , m_same(ascii)
    {
    }
    // Walks forward from its last answer, so offsets must be asked in non-decreasing order. Each
    // UTF-8 lead byte advances 1 to 4 bytes, and a 4-byte sequence counts as two UTF-16 units (a
    // surrogate pair). Example: in "éa", unit 1 maps to byte 2.
    int operator()(qsizetype unit)
    {
        if (m_same)
            return static_cast<int>(unit);
        while (m_unit < unit && m_byte < m_utf8.size()) {
            const auto lead = static_cast<unsigned char>(m_utf8.at(m_byte));
            const int bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // The clamp keeps a sequence cut off at the end of the bytes from stepping past them.
            m_byte = std::min<qsizetype>(m_byte + bytes, m_utf8.size());
            m_unit += bytes == 4 ? 2 : 1;
        }
        return static_cast<int>(m_byte);
    }

private:
    QByteArrayView m_utf8;
    bool m_same;
    qsizetype m_byte = 0;
    qsizetype m_unit = 0;
};

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

CodeEditorLexer::CodeEditorLexer(const QString &name, const CodeEditorLanguage &language, QObject *parent)
    : QsciLexerCustom(parent)
    , m_name(name.toUtf8())
    , m_language(language)
{
    // Keywords carry no fold effect, while scope openers and closers add +1 and -1. A word that is
    // both a keyword and an opener becomes one phrase with both properties.
    for (const QString &k : language.keywords())
        addPhrase(k, true, 0);
    for (const QString &s : language.scopeOpeners())
        addPhrase(s, false, +1);
    for (const QString &s : language.scopeClosers())
        addPhrase(s, false, -1);
    for (const QString &op : language.operators())
        m_operators.append(op.toUtf8());
    // Longest operators come first, so "<=" is taken before "<" can match its first byte.
    std::sort(m_operators.begin(), m_operators.end(),
        [](const QByteArray &a, const QByteArray &b) { return a.size() > b.size(); });
    for (const QString &d : language.stringDelimiters())
        m_delims.append(d.toUtf8());
    m_lineComment = language.singleLineComment().toUtf8();
    m_blockStart = language.blockCommentStart().toUtf8();
    m_blockEnd = language.blockCommentEnd().toUtf8();
    m_escape = language.escapeChar().toUtf8();
}

bool CodeEditorLexer::isWordByte(unsigned char c)
{
    // Bytes from 0x80 up count as word bytes, so non-ASCII letters stay inside identifiers and a
    // UTF-8 character is never split.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '_' || c == '#' || c == '@'
        || c == '$' || c >= 0x80;
}

QByteArray CodeEditorLexer::fold(const QByteArray &word) const
{
    // A case-insensitive language compares the upper-case forms of both the stored phrase words
    // and the text.
    return m_language.caseSensitive() ? word : word.toUpper();
}

void CodeEditorLexer::addPhrase(const QString &text, bool keyword, int foldDelta)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    if (utf8.isEmpty())
        return;
    // A phrase that does not start with a word byte can never be found by word lookup. Only scope
    // ones are kept, as plain symbols. Such a keyword is not kept at all.
    if (!isWordByte(static_cast<unsigned char>(utf8.at(0)))) {
        if (foldDelta != 0)
            m_scopeSymbols.append({ utf8, foldDelta });
        return;
    }
    // simplified collapses blank runs, so "End   If" is stored under the first word "END"
    // (case-insensitive) with the remaining words ["IF"].
    const QList<QByteArray> words = utf8.simplified().split(' ');
    const QByteArray first = fold(words.first());
    Phrase p;
    p.words = words.mid(1);
    for (QByteArray &w : p.words)
        w = fold(w);
    QList<Phrase> &list = m_phrases[first];
    // A duplicate phrase is merged: it is a keyword if either entry is, and a later nonzero fold
    // delta replaces the earlier one.
    for (Phrase &existing : list) {
        if (existing.words == p.words) {
            existing.keyword = existing.keyword || keyword;
            if (foldDelta != 0)
                existing.foldDelta = foldDelta;
            return;
        }
    }
    p.keyword = keyword;
    p.foldDelta = foldDelta;
    list.append(p);
}

// Answers the byte length of the longest phrase starting with the word at i..wordEnd, or 0. Each
// further word must follow at least one blank or tab and must be a whole word within end. Example:
// with phrases "End" and "End If", "End If x" gives 6 and "End x" gives 3.
int CodeEditorLexer::matchPhrase(const QByteArray &bytes, int i, int wordEnd, int end, const Phrase **found) const
{
    *found = nullptr;
    auto it = m_phrases.constFind(fold(bytes.mid(i, wordEnd - i)));
    if (it == m_phrases.constEnd())
        return 0;
    int bestLen = 0;
    for (const Phrase &p : *it) {
        int pos = wordEnd;
        bool ok = true;
        for (const QByteArray &w : p.words) {
            int j = pos;
            while (j < end && (bytes.at(j) == ' ' || bytes.at(j) == '\t'))
                ++j;
            if (j == pos) {
                ok = false;
                break;
            }
            int k = j;
            while (k < end && isWordByte(static_cast<unsigned char>(bytes.at(k))))
                ++k;
            // The whole word must equal the phrase word, so "End Iffy" does not match "End If".
            if (k == j || fold(bytes.mid(j, k - j)) != w) {
                ok = false;
                break;
            }
            pos = k;
        }
        if (ok && pos - i > bestLen) {
            bestLen = pos - i;
            *found = &p;
        }
    }
    return bestLen;
}

const char *CodeEditorLexer::language() const
{
    // m_name lives as long as the lexer, so the returned pointer stays valid for that long.
    return m_name.constData();
}

QString CodeEditorLexer::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case Keyword:
        return QStringLiteral("Keyword");
    case Operator:
        return QStringLiteral("Operator");
    case Comment:
        return QStringLiteral("Comment");
    case String:
        return QStringLiteral("String");
    case Number:
        return QStringLiteral("Number");
    case Identifier:
        return QStringLiteral("Identifier");
    case Command:
        return QStringLiteral("Command");
    case Data:
        return QStringLiteral("Data");
    default:
        return QString();
    }
}

bool CodeEditorLexer::caseSensitive() const
{
    return m_language.caseSensitive();
}

const char *CodeEditorLexer::wordCharacters() const
{
    return "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_#@$";
}

QColor CodeEditorLexer::defaultColor(int style) const
{
    switch (style) {
    case Keyword:
        return QColor(0, 0, 160);
    case Operator:
        return QColor(96, 0, 96);
    case Comment:
        return QColor(0, 128, 0);
    case String:
        return QColor(160, 0, 0);
    case Number:
        return QColor(0, 128, 128);
    case Command:
        return QColor(128, 64, 0);
    case Data:
        return QColor(96, 96, 96);
    default:
        return QColor(0, 0, 0);
    }
}

QFont CodeEditorLexer::defaultFont(int style) const
{
    // Every style uses the system's fixed-width font. Keywords are bold and comments italic.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (style == Keyword)
        f.setBold(true);
    if (style == Comment)
        f.setItalic(true);
    return f;
}

// Styles one line when no reader is set. state comes in as the state at the end of the previous
// line and goes out as this line's end state. foldDelta collects scope words. The answer is the
// count of bytes styled.
int CodeEditorLexer::styleLine(const QByteArray &bytes, int &state, int &foldDelta)
{
    const int n = static_cast<int>(bytes.size());
    int i = 0;
    auto run = [&](int len, int style) {
        if (len > 0)
            setStyling(len, style);
        i += len;
    };
    // Ends a string that delimiter k opened; answers the length styled up to and
    // including the closing delimiter, or the rest of the line when it stays open.
    auto stringRun = [&](int from, int k) {
        const QByteArray &d = m_delims.at(k);
        int j = from;
        while (j < n) {
            if (!m_escape.isEmpty() && startsAt(bytes, j, m_escape)) {
                // The escape and the one byte after it are skipped, so with escape "\" and
                // delimiter '"', the text a\"b" closes only at the last quote.
                j += static_cast<int>(m_escape.size()) + 1;
                continue;
            }
            if (startsAt(bytes, j, d)) {
                // Clearing the state marks the string closed. Otherwise it carries into the next
                // line.
                state = 0;
                return j + static_cast<int>(d.size()) - i;
            }
            ++j;
        }
        // The min is needed because an escape near the end can step j past n.
        return std::min(j, n) - i;
    };

    while (i < n) {
        const int kind = state & StateMask;
        if (kind == InBlockComment) {
            const int end = static_cast<int>(bytes.indexOf(m_blockEnd, i));
            if (end < 0) {
                run(n - i, Comment);
            } else {
                run(end + static_cast<int>(m_blockEnd.size()) - i, Comment);
                state = 0;
            }
            continue;
        }
        if (kind >= InStringBase) {
            const int k = kind - InStringBase;
            // A stored string state whose delimiter index lies beyond the current list is treated
            // as plain text.
            if (k >= m_delims.size()) {
                state = 0;
                continue;
            }
            run(stringRun(i, k), String);
            continue;
        }
        const auto c = static_cast<unsigned char>(bytes.at(i));
        if (c == ' ' || c == '\t') {
            int j = i;
            while (j < n && (bytes.at(j) == ' ' || bytes.at(j) == '\t'))
                ++j;
            run(j - i, Default);
            continue;
        }
        // The order of these checks settles overlaps: a line comment is tested first, then a block
        // comment, then string delimiters in list order.
        if (startsAt(bytes, i, m_lineComment)) {
            run(n - i, Comment);
            continue;
        }
        if (startsAt(bytes, i, m_blockStart)) {
            state = InBlockComment;
            run(static_cast<int>(m_blockStart.size()), Comment);
            continue;
        }
        bool opened = false;
        for (int k = 0; k < m_delims.size(); ++k) {
            if (startsAt(bytes, i, m_delims.at(k))) {
                state = InStringBase + k;
                const int open = static_cast<int>(m_delims.at(k).size());
                run(stringRun(i + open, k), String);
                opened = true;
                break;
            }
        }
        if (opened)
            continue;
        int delta = 0;
        int style = Default;
        // Everything outside comments and strings goes through codeToken, the same rules the
        // reader mode uses in its gaps.
        const int len = codeToken(bytes, i, n, delta, &style);
        foldDelta += delta;
        run(len, style);
    }
    return i;
}

// Answers the length of one token at i, at least one byte and never past end. It adds any scope
// word's effect to foldDelta.
int CodeEditorLexer::codeToken(const QByteArray &bytes, int i, int end, int &foldDelta, int *style) const
{
    const auto c = static_cast<unsigned char>(bytes.at(i));
    if (c == ' ' || c == '\t') {
        int j = i;
        while (j < end && (bytes.at(j) == ' ' || bytes.at(j) == '\t'))
            ++j;
        *style = Default;
        return j - i;
    }
    // A number starts with a digit, or with "." followed by a digit. It swallows word bytes, dots,
    // and a sign after E or e, so "1e-5", "3.14" and "0x1F" are each one token.
    if (isDigit(c) || (c == '.' && i + 1 < end && isDigit(static_cast<unsigned char>(bytes.at(i + 1))))) {
        int j = i + 1;
        while (j < end) {
            const auto d = static_cast<unsigned char>(bytes.at(j));
            if (isDigit(d) || d == '.' || ((d == '+' || d == '-') && (bytes.at(j - 1) == 'E' || bytes.at(j - 1) == 'e'))
                || isWordByte(d))
                ++j;
            else
                break;
        }
        *style = Number;
        return j - i;
    }
    if (isWordByte(c)) {
        int j = i;
        while (j < end && isWordByte(static_cast<unsigned char>(bytes.at(j))))
            ++j;
        const Phrase *p = nullptr;
        const int len = matchPhrase(bytes, i, j, end, &p);
        // Any phrase match is styled Keyword, including scope words that were never listed as
        // keywords.
        if (p) {
            foldDelta += p->foldDelta;
            *style = Keyword;
            return len;
        }
        *style = Identifier;
        return j - i;
    }
    // Symbol scope words are tried before operators, so a symbol that is both still counts toward
    // folding.
    for (const auto &[sym, delta] : std::as_const(m_scopeSymbols)) {
        if (startsWithin(bytes, i, end, sym)) {
            foldDelta += delta;
            *style = Operator;
            return static_cast<int>(sym.size());
        }
    }
    for (const QByteArray &op : std::as_const(m_operators)) {
        if (startsWithin(bytes, i, end, op)) {
            *style = Operator;
            return static_cast<int>(op.size());
        }
    }
    // Any other byte is taken together with its UTF-8 continuation bytes (10xxxxxx), so one
    // character never straddles two styles.
    int len = 1;
    while (i + len < end && (static_cast<unsigned char>(bytes.at(i + len)) & 0xC0) == 0x80)
        ++len;
    *style = Default;
    return len;
}

// Moves the modification hookup to the new editor and clears the reading cache, because cached
// offsets belong to a single document.
void CodeEditorLexer::setEditor(QsciScintilla *editor)
{
    if (QsciScintilla *old = this->editor())
        disconnect(old, &QsciScintillaBase::SCN_MODIFIED, this, nullptr);
    QsciLexerCustom::setEditor(editor);
    forgetFrom(0);
    if (!editor)
        return;
    // What the reader read from an edited place on no longer holds.
    connect(editor, &QsciScintillaBase::SCN_MODIFIED, this,
        [this](int position, int type, const char *, int, int, int, int, int, int, int) {
            // Only insertions and deletions shift offsets. Other modifications, such as style
            // changes, leave the cache alone.
            if (type & (QsciScintilla::SC_MOD_INSERTTEXT | QsciScintilla::SC_MOD_DELETETEXT))
                forgetFrom(position);
        });
}

void CodeEditorLexer::setTextReader(std::shared_ptr<const CodeTextReader> reader)
{
    m_reader = std::move(reader);
    // Nothing of the reading before holds: not even its state at the start.
    m_resumes.clear();
    forgetFrom(0);
    // Colouring starts again from the top as far as it is shown, and goes on
    // below as the text comes into view.
    if (QsciScintilla *ed = editor()) {
        ed->SendScintilla(QsciScintilla::SCI_COLOURISE, 0L, 0L);
        ed->viewport()->update();
    }
}

// Keeps resume points at or before position, because one exactly at position still holds, and
// falls back to the reader's start state at 0. Regions ending after the kept point are dropped and
// m_readTo is pulled back. Example: with resumes at 0, 500 and 900, an edit at 700 keeps 0 and 500
// and reading restarts at 500.
void CodeEditorLexer::forgetFrom(int position)
{
    // Reading starts again at the last place the reader can start from before
    // the change: what lies before it reads as it did.
    if (!m_reader) {
        m_resumes.clear();
        m_regions.clear();
        m_readTo = 0;
        return;
    }
    while (!m_resumes.empty() && m_resumes.back().at > position)
        m_resumes.pop_back();
    if (m_resumes.empty())
        m_resumes.push_back({ 0, m_reader->startState() });
    const int from = m_resumes.back().at;
    // Regions are appended in reading order, so popping from the back removes exactly those past
    // the point.
    while (!m_regions.empty() && m_regions.back().to > from)
        m_regions.pop_back();
    m_readTo = std::min(m_readTo, from);
}

// Reads forward piece by piece until the cache covers position or reaches the end of the document.
void CodeEditorLexer::readUpTo(int position)
{
    QsciScintilla *ed = editor();
    if (!ed || !m_reader || m_readTo >= position)
        return;
    const int length = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_GETLENGTH));
    constexpr int Step = 16 * 1024;
    // What the reader tells goes straight to the lexer's lists, its offsets
    // turned into the document's (bytes), in order.
    class Into : public CodeTextReader::Sink
    {
    public:
        Into(CodeEditorLexer &lexer, int base, QByteArrayView bytes, bool ascii)
            : m_lexer(lexer)
            , m_base(base)
            , m_regionBytes(bytes, ascii)
            , m_resumeBytes(bytes, ascii)
        {
        }
        void region(const CodeTextReader::Region &r) override
        {
            const int from = m_base + m_regionBytes(r.from);
            const int to = m_base + m_regionBytes(r.to);
            // Empty regions are not kept.
            if (to > from)
                m_lexer.m_regions.push_back({ from, to, styleOf(r.kind) });
        }
        void resume(const CodeTextReader::Resume &r) override
        {
            const int at = m_base + m_resumeBytes(r.at);
            // Resume points stay strictly increasing. A point at or before the last one known is
            // ignored.
            if (at > m_lexer.m_resumes.back().at)
                m_lexer.m_resumes.push_back({ at, r.state });
        }

    private:
        CodeEditorLexer &m_lexer;
        int m_base;
        ByteOffsets m_regionBytes;
        ByteOffsets m_resumeBytes;
    };
    // A piece at a time, each from the last place to start from at or before
    // what is known to the start of a line about a step past it: every opening
    // delimiter lies within a line, so the piece reads as the whole text does
    // (or the reader says it cannot tell). A piece's text stays in the cache
    // while it is read, however far the position lies. Where no statement
    // began in the piece before, the next reaches twice as far, so a long
    // statement is read again only a bounded number of times.
    while (m_readTo < position && m_readTo < length) {
        const int known = m_readTo;
        // Drops what the previous piece read after its last resume point, so the new piece starts
        // there.
        forgetFrom(known);
        const ByteResume resume = m_resumes.back();
        const size_t regionsBefore = m_regions.size();
        const size_t resumesBefore = m_resumes.size();
        int until = 0;
        // Counted wide: twice a long document's offset is past an int.
        for (qint64 reach = qint64(known) + std::max(Step, known - resume.at);;
             reach = resume.at + 2 * (reach - resume.at)) {
            // The piece ends at the start of the line after the one holding past, so pieces always
            // end on line boundaries.
            const int past = static_cast<int>(std::min<qint64>(reach, length));
            const int line = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, past));
            until = line + 1 < ed->lines()
                ? static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1))
                : length;
            // The document's own bytes, read where they lie: no copy of a large text.
            const auto *at = reinterpret_cast<const char *>(ed->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER,
                static_cast<unsigned long>(resume.at), static_cast<long>(until - resume.at)));
            const QByteArrayView bytes(at, at ? until - resume.at : 0);
            // A retry discards what the failed attempt appended.
            m_regions.resize(regionsBefore);
            m_resumes.resize(resumesBefore);
            // Into is rebuilt for each attempt so its offset walkers start again at the piece's
            // first byte.
            Into into(*this, resume.at, bytes, isAscii(bytes));
            // A reading that depends on what follows reads on, twice as far each time.
            if (m_reader->read(QString::fromUtf8(bytes), resume.state, into) || until >= length)
                break;
        }
        m_readTo = until;
    }
}

// Styles one line when a reader is set. Inside a region the line takes the region's style. Between
// regions, codeToken runs with end cut at the next region's start, so no token runs into a region.
// The caller carries the region index from line to line.
void CodeEditorLexer::styleReadLine(
    const QByteArray &bytes, int lineStart, int nextStart, int &foldDelta, size_t &region)
{
    const int n = static_cast<int>(bytes.size());
    const size_t regions = m_regions.size();
    int i = 0;
    while (i < n) {
        const int at = lineStart + i;
        while (region < regions && m_regions[region].to <= at)
            ++region;
        if (region < regions && m_regions[region].from <= at) {
            // A region running past the line end is styled only up to the line end here; the rest
            // is styled on following lines.
            const int len = std::min(m_regions[region].to - lineStart, n) - i;
            setStyling(len, m_regions[region].style);
            i += len;
            continue;
        }
        const int end = region < regions ? std::min(m_regions[region].from - lineStart, n) : n;
        while (i < end) {
            int style = Default;
            const int len = codeToken(bytes, i, end, foldDelta, &style);
            setStyling(len, style);
            i += len;
        }
    }
    // The line break takes the style of a region that runs over it.
    if (nextStart > lineStart + n) {
        const int at = lineStart + n;
        while (region < regions && m_regions[region].to <= at)
            ++region;
        const bool inside = region < regions && m_regions[region].from <= at;
        // A multi-line comment or string thus keeps one style across its line breaks.
        setStyling(nextStart - at, inside ? m_regions[region].style : Default);
    }
}

// QScintilla calls this for a range. It always restyles whole lines, from the line of start to the
// line of end, resuming from the previous line's stored line state.
void CodeEditorLexer::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    const int length = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_GETLENGTH));
    end = std::min(end, length);
    const int firstLine = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start));
    const int lastLine = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end));
    int lineState
        = firstLine > 0 ? static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_GETLINESTATE, firstLine - 1)) : 0;
    // With a reader, regions replace the string and comment state, so only the fold depth carries
    // over from the line before.
    int state = m_reader ? 0 : lineState & StateMask;
    int depth = lineState >> 8;
    if (m_reader) {
        const int lastEnd = lastLine + 1 < ed->lines()
            ? static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, lastLine + 1))
            : length;
        // Makes the cached regions reach at least the end of the last line to be styled.
        readUpTo(lastEnd);
    }

    const int firstStart = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, firstLine));
    // The first region that ends after the first line's start: each line goes on from where the one before left.
    size_t region = static_cast<size_t>(std::upper_bound(m_regions.cbegin(), m_regions.cend(), firstStart,
                                            [](int position, const ByteRegion &r) { return position < r.to; })
        - m_regions.cbegin());
    startStyling(firstStart);
    for (int line = firstLine; line <= lastLine; ++line) {
        const int lineStart = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line));
        const int lineEnd = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line));
        const int nextStart = line + 1 < ed->lines()
            ? static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1))
            : length;
        QByteArray bytes = ed->bytes(lineStart, lineEnd);
        bytes.truncate(lineEnd - lineStart);
        int delta = 0;
        if (m_reader) {
            styleReadLine(bytes, lineStart, nextStart, delta, region);
        } else {
            styleLine(bytes, state, delta);
            const int kind = state & StateMask;
            // The line break takes the style of an open comment or string, so the run continues
            // unbroken into the next line.
            if (nextStart > lineEnd)
                setStyling(nextStart - lineEnd,
                    kind == InBlockComment     ? Comment
                        : kind >= InStringBase ? String
                                               : Default);
        }

        // A line's fold level is the depth before it, and it becomes a fold header when it opens
        // more scopes than it closes. Depth never drops below 0. Example: an opener at depth 0
        // gives the header flag with BASE + 0, and the next line gets BASE + 1.
        const int levelBefore = depth;
        depth = std::max(0, depth + delta);
        int level = QsciScintilla::SC_FOLDLEVELBASE + levelBefore;
        if (depth > levelBefore)
            level |= QsciScintilla::SC_FOLDLEVELHEADERFLAG;
        ed->SendScintilla(QsciScintilla::SCI_SETFOLDLEVEL, line, level);
        // The previous line's state is what styleText reads at its start, so lines must be styled
        // in order.
        ed->SendScintilla(QsciScintilla::SCI_SETLINESTATE, line, state | (depth << 8));
    }
}
