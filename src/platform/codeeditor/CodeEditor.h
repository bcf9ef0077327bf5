#pragma once
#include <ombRuntime/ScriptFile.h>

#include "CodeEditorPrintRun.h"
#include "CodeFindOptions.h"
#include "CodeList.h"
#include "CodeRange.h"
#include "CodeTextReader.h"
#include "CodeTip.h"

#include <Qsci/qsciscintilla.h>

#include <QList>
#include <QPointer>

#include <memory>

class CodeEditorFindDialog;
class CodeListPopup;
class QsciMacro;

// The program's code editor: a QScintilla editor addressed in 0-based lines and
// columns (columns are QString indexes of the line, whatever bytes the document
// holds), with registered word-list languages, one marked line, a code list and
// a function tip that the hosting window fills through the notifications below.
class CodeEditor : public QsciScintilla
{
    Q_OBJECT
public:
    // Built-in commands by number, as the windows invoke them.
    enum Command {
        CmdReplace = 169,
        CmdFindReplace = 170,
        CmdFind = 178,
        CmdRecordMacro = 213,
        CmdFunctionTip = 900,
        CmdCodeList = 901,
        CmdPlayMacro = 902,
        CmdFindNext = 903,
    };

    // Kind of the token that ends at the caret; a tip is offered after 1 and 255.
    enum TokenKind {
        TokenNone = 0,
        TokenKeyword = 1,
        TokenOperator = 2,
        TokenComment = 3,
        TokenString = 4,
        TokenNumber = 5,
        TokenWord = 255,
    };

    using FindOptions = CodeFindOptions;

    // Windows virtual-key codes of keyDown for the keys the windows test.
    static constexpr int KeyF4 = 115;
    // Drag data of a control dragged inside the program; its text is the payload.
    static constexpr const char *ControlMimeType = "application/x-ombrix-control";

    explicit CodeEditor(QWidget *parent = nullptr);
    ~CodeEditor() override;

    // How a file's text is stored. A file that is not valid UTF-8 is read as
    // Windows-1252, the code page of scripts written on Windows; every one of its
    // bytes reads back as itself. The values are ScriptFile::Encoding's.
    enum FileEncoding { Utf8, Utf8Bom, Windows1252, Utf16Le, Utf16Be };
    static_assert(int(Utf16Be) == int(ScriptFile::Encoding::Utf16Be));

    // Text and files. Loading and saving clear the modified flag. A file is saved
    // in the encoding it was read in; a failed save leaves the file as it was and
    // the text modified, and lastError() says why.
    void setText(const QString &text) override;
    // Regular files only; a file larger than maxBytes is not read, and
    // lastOpenStatus() says TooLarge so that the caller can ask its user and try
    // again with a larger bound (-1: none).
    bool openFile(const QString &path, qint64 maxBytes = ScriptFile::LargeFileBytes);
    // Lines typed from now on end as the text's own lines end (its first line
    // end), so that a text keeps one line end when it is edited and saved; a text
    // with no line end gets the platform's. Done whenever text fills the empty
    // document, however it came (openFile, setText, a paste over everything).
    void followTextLineEnd();
    ScriptFile::Status lastOpenStatus() const { return m_lastOpenStatus; }
    bool saveFile(const QString &path);
    FileEncoding fileEncoding() const { return m_fileEncoding; }
    void setFileEncoding(FileEncoding encoding) { m_fileEncoding = encoding; }
    static QString encodingName(FileEncoding encoding);
    // False when the text has characters the file encoding cannot store; saveFile
    // then refuses until the encoding is changed.
    bool fileEncodingHoldsText() const;
    QString lastError() const { return m_lastError; }
    int lineCount() const { return lines(); }
    QString lineText(int line) const;

    // Selection and caret.
    CodeRange selectionRange() const;
    void setSelectionRange(const CodeRange &range, bool scrollIntoView = true);
    bool hasSelection() const { return hasSelectedText(); }
    void replaceSelection(const QString &text);
    void insertTextAt(int line, int column, const QString &text);
    void setCaret(int line, int column, bool scrollIntoView = true);
    int caretLine() const;
    int caretColumn() const;

    // Byte positions of QScintilla against lines and columns.
    int positionFromLineColumn(int line, int column) const;
    void lineColumnFromPosition(int position, int *line, int *column) const;

    // The one marked line; -1 clears the mark.
    void setMarkedLine(int line);
    int markedLine() const;

    // Words: wordAt is the whole word holding the character at the position;
    // wordAtCaret the word holding the character at the caret or, failing that,
    // the one before it; wordBeforeCaret only the part left of the caret.
    QString wordAt(int line, int column) const;
    QString wordAtCaret() const;
    QString wordBeforeCaret() const;
    TokenKind tokenKindAtCaret();

    // Languages: the registered word-list languages, then the built-in "SQL",
    // "C/C++", "Java", "HTML" and "Basic". An unknown name changes nothing.
    bool setLanguage(const QString &name);
    QString languageName() const { return m_languageName; }
    static QStringList builtInLanguages();
    // The reading of the text that a word-list language's colours follow (its
    // literals, comments and the rest), kept across language changes; none:
    // the language's own delimiters.
    void setTextReader(std::shared_ptr<const CodeTextReader> reader);
    const std::shared_ptr<const CodeTextReader> &textReader() const { return m_textReader; }

    void executeCommand(int command);

    // Code list.
    void showCodeList();
    bool isCodeListVisible() const;
    CodeList *codeList() { return &m_codeList; }
    void chooseCodeListItem(int index);
    void cancelCodeList();
    void setCodeListImages(const QList<QIcon> &images) { m_codeListImages = images; }
    static QList<QIcon> defaultCodeListImages();

    // Function tip.
    void requestTip();
    bool isTipVisible() const { return m_tipOpen; }
    const CodeTip &tip() const { return m_tip; }
    void closeTip();

    // Find and replace; the found text becomes the selection.
    bool findNext(const QString &text, const FindOptions &options = {});
    // The base's findNext() (the next match of its own last search) stays callable.
    using QsciScintilla::findNext;
    bool replaceCurrent(const QString &find, const QString &with, const FindOptions &options = {});
    int replaceAll(const QString &find, const QString &with, const FindOptions &options = {});
    CodeEditorFindDialog *findDialog();

    // Keystroke macro: CmdRecordMacro starts and stops recording.
    bool isRecordingMacro() const { return m_recording; }
    bool hasMacro() const { return m_hasMacro; }
    void playMacro();

    // What a printer needs: each line of the text (or of the lines the selection
    // touches) as runs of one style.
    QList<QList<CodeEditorPrintRun>> printLines(bool selectionOnly = false);

signals:
    void keyDown(int keyCode, Qt::KeyboardModifiers modifiers);
    // Raised before the character goes into the text.
    void charTyped(QChar character);
    void selectionRangeChanged(const CodeRange &range);
    void codeListOpening(CodeList *list);
    // The handler inserts the chosen item; the editor inserts nothing itself.
    void codeListChoice(CodeList *list);
    // The handler answers with tip->setKind(3) for a tip, leaves 0 for none.
    void tipRequested(CodeTip *tip);
    // First with an empty tip to fill (set its text or close it), then after each
    // edit or caret move while the tip is up.
    void tipContent(CodeTip *tip);
    void controlDropped(const QString &text, const QPoint &position);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool markIsAt(int line) const;
    QByteArray lineBytes(int line) const;
    QString documentText() const;
    int caretPosition() const;
    void checkState();
    void updateTip();
    void showTipText();
    void filterCodeList();
    unsigned long searchFlags(const FindOptions &options) const;
    static int virtualKey(const QKeyEvent *event);

    QsciLexer *m_lexer = nullptr;
    QString m_languageName;
    std::shared_ptr<const CodeTextReader> m_textReader;
    QString m_lastError;
    FileEncoding m_fileEncoding = Utf8;
    ScriptFile::Status m_lastOpenStatus = ScriptFile::Status::Ok;
    CodeList m_codeList;
    QList<QIcon> m_codeListImages;
    CodeListPopup *m_popup = nullptr;
    int m_listStartPos = 0;
    CodeTip m_tip;
    bool m_tipOpen = false;
    int m_tipPos = 0;
    bool m_inTipUpdate = false;
    CodeRange m_lastRange;
    // Where the marked line was put: clearing it there costs nothing, while
    // clearing a marker everywhere walks every line of the text.
    int m_markLine = -1;
    bool m_textChanged = false;
    bool m_inCheck = false;
    QsciMacro *m_macro = nullptr;
    bool m_recording = false;
    bool m_hasMacro = false;
    QPointer<CodeEditorFindDialog> m_findDialog;
};
