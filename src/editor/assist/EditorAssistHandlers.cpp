/*
 * Connects to a CodeEditor's signals and answers them with code-list filling and insertion,
 * function tips with the current argument highlighted, and drop handling; the assist object, which
 * may be null, supplies list items, replacement text and prototypes. Opening the code list records
 * in m_codeListStart where the chosen item will go, and choosing reads it back. The first tip
 * request stores the caret in m_tipAnchor, and every later one counts arguments from that anchor
 * to the caret.
 */
#include "EditorAssistHandlers.h"

#include "CodeEditor.h"
#include "ombEditorCls.h"

// With no parent given, the editor owns the handlers, so they are destroyed with it.
EditorAssistHandlers::EditorAssistHandlers(CodeEditor *editor, const ombEditorCls *assist, QObject *parent)
    : QObject(parent ? parent : editor)
    , m_editor(editor)
    , m_assist(assist)
{
    connect(editor, &CodeEditor::charTyped, this, &EditorAssistHandlers::onCharTyped);
    connect(editor, &CodeEditor::codeListOpening, this, &EditorAssistHandlers::onCodeListOpening);
    connect(editor, &CodeEditor::codeListChoice, this, &EditorAssistHandlers::onCodeListChoice);
    connect(editor, &CodeEditor::tipRequested, this, &EditorAssistHandlers::onTipRequested);
    connect(editor, &CodeEditor::tipContent, this, &EditorAssistHandlers::onTipContent);
    connect(editor, &CodeEditor::controlDropped, this, &EditorAssistHandlers::onControlDropped);
}

void EditorAssistHandlers::chooseLanguage(CodeEditor *editor, const ombEditorCls *assist)
{
    // "SQL2" is tried only when an assist exists and its EditorState() is 1; if that is not the
    // case or setLanguage refuses it, "SQL" is set instead.
    if (!(assist && assist->EditorState() == 1 && editor->setLanguage(QStringLiteral("SQL2"))))
        editor->setLanguage(QStringLiteral("SQL"));
}

void EditorAssistHandlers::onCharTyped(QChar character)
{
    // Runs before the character goes in, so the caret still stands right after
    // the word that names the function.
    if (character == QLatin1Char('/') || character == QLatin1Char('('))
        m_editor->executeCommand(CodeEditor::CmdFunctionTip);
}

void EditorAssistHandlers::onCodeListOpening(CodeList *list)
{
    if (!m_images.isEmpty())
        list->setImageList(m_images);
    if (m_assist)
        m_assist->PopulateCodelist(list);
    const QString word = m_editor->wordBeforeCaret();
    // The start is recorded even when the word is empty or not found, so a later choice inserts at
    // the caret.
    m_codeListStart = m_editor->selectionRange();
    if (word.isEmpty())
        return;
    const int found = list->findItem(word);
    if (found < 0)
        return;
    list->setSelectedIndex(found);
    // The start moves back over the typed word so that choosing replaces it, e.g. "SEL" ending at
    // column 10 gives start column 7.
    m_codeListStart.startColumn -= static_cast<int>(word.size());
}

void EditorAssistHandlers::onCodeListChoice(CodeList *list)
{
    CodeRange sel = m_editor->selectionRange();
    if (m_codeListStart.startColumn != sel.startColumn) {
        // The typed beginning of the word (or what was typed while the list was
        // open) is what the chosen item replaces.
        m_codeListStart.endLine = sel.endLine;
        m_codeListStart.endColumn = sel.endColumn;
        m_editor->setSelectionRange(m_codeListStart, false);
        sel.startLine = m_codeListStart.startLine;
        sel.startColumn = m_codeListStart.startColumn;
    }
    const int index = list->selectedIndex();
    const QString text = list->itemText(index);
    // Items with nonzero data are replaced by the assist's replacement text, or by an empty string
    // without an assist, and no tip follows.
    if (list->itemData(index) != 0) {
        m_editor->replaceSelection(m_assist ? m_assist->GetReplaceMentText(text) : QString());
        return;
    }
    m_editor->replaceSelection(text);
    // The caret goes right after the inserted text, e.g. "SUM" inserted at column 7 leaves it at
    // 10, and the tip then opens for that function.
    sel.startColumn += static_cast<int>(text.size());
    sel.endColumn = sel.startColumn;
    sel.endLine = sel.startLine;
    m_editor->setSelectionRange(sel, true);
    m_editor->executeCommand(CodeEditor::CmdFunctionTip);
}

void EditorAssistHandlers::onTipRequested(CodeTip *tip)
{
    const int kind = m_editor->tokenKindAtCaret();
    // Only a word or keyword under the caret gets tip kind 3; everything else gets 0.
    tip->setKind(kind == CodeEditor::TokenWord || kind == CodeEditor::TokenKeyword ? 3 : 0);
}

int EditorAssistHandlers::argumentAt(const CodeEditor *editor, const CodeRange &anchor, int line, int column)
{
    // Commas count only at the call's own level, and neither commas nor
    // parentheses inside string literals count, so nested calls and literals
    // such as ',' leave the highlighted argument where the caret really is.
    int depth = 0;
    int argument = 0;
    QChar quote;
    // Returns the zero-based argument index between the anchor and the caret, or -1 once a ')' at
    // depth 1 or less closes the call. For "f(a, g(b, c), d" this gives 2. An open quote stays
    // open across lines.
    for (int l = anchor.startLine; l <= line; ++l) {
        QString text = editor->lineText(l);
        if (l == line)
            text.truncate(std::max(0, column));
        for (int i = l == anchor.startLine ? anchor.startColumn : 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')')) {
                if (depth <= 1)
                    return -1;
                --depth;
            } else if (c == QLatin1Char(',') && depth <= 1) {
                ++argument;
            }
        }
    }
    return argument;
}

void EditorAssistHandlers::onTipContent(CodeTip *tip)
{
    if (!tip->isFilled()) {
        tip->setHighlightedArgument(0);
        m_tipAnchor = m_editor->selectionRange();
        // When the tip first fills, the typed '(' is not in yet, so the anchor's end is pushed one
        // column past it; the name is the word just before the caret.
        m_tipAnchor.endColumn += 1;
        const QString name = m_editor->wordAt(m_tipAnchor.startLine, m_tipAnchor.startColumn - 1).toUpper();
        const QString prototype = m_assist && !name.isEmpty() ? m_assist->GetCurrentTip(name) : QString();
        if (prototype.isEmpty())
            tip->close();
        else
            tip->setText(prototype);
        return;
    }
    const CodeRange sel = m_editor->selectionRange();
    // Moving the caret back before the anchor's end, for example deleting the '(', closes the tip.
    if (CodeRange::before(sel.endLine, sel.endColumn, m_tipAnchor.endLine, m_tipAnchor.endColumn)) {
        tip->close();
        return;
    }
    const int argument = argumentAt(m_editor, m_tipAnchor, sel.endLine, sel.endColumn);
    if (argument < 0)
        tip->close();
    else
        tip->setHighlightedArgument(argument);
}

void EditorAssistHandlers::onControlDropped(const QString &text)
{
    switch (m_dropAction) {
    case DropInsertsText:
        // The dropped text is padded with spaces so that it does not run into the neighbouring
        // words.
        m_editor->replaceSelection(QLatin1Char(' ') + text + QLatin1Char(' '));
        break;
    case DropTakesFocus:
        m_editor->setFocus();
        break;
    case DropIgnored:
        break;
    }
}
