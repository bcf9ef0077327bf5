#pragma once

#include "CodeRange.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>

class CodeEditor;
class CodeList;
class CodeTip;
class ombEditorCls;

// The code-list and tip handlers that every SQL code editor carries: the code
// list of snippets and functions, insertion of the chosen item, and the function
// tip that follows the argument under the caret. One instance per editor; it
// keeps that editor's list and tip anchors.
class EditorAssistHandlers : public QObject
{
    Q_OBJECT
public:
    // What a control dropped on the editor does.
    enum DropAction { DropIgnored, DropInsertsText, DropTakesFocus };

    EditorAssistHandlers(CodeEditor *editor, const ombEditorCls *assist, QObject *parent = nullptr);

    // "SQL2" when the assist registered it, else the editor's own "SQL".
    static void chooseLanguage(CodeEditor *editor, const ombEditorCls *assist);

    void setDropAction(DropAction action) { m_dropAction = action; }
    // Pictures of the code list: 0 function, 1 snippet. Empty keeps the editor's own.
    void setImageList(const QList<QIcon> &images) { m_images = images; }

    CodeRange codeListStart() const { return m_codeListStart; }
    CodeRange tipAnchor() const { return m_tipAnchor; }

    // Argument index for the caret at (line, column) of a tip anchored at anchor,
    // or -1 when the call's closing parenthesis lies before the caret.
    static int argumentAt(const CodeEditor *editor, const CodeRange &anchor, int line, int column);

private:
    void onCharTyped(QChar character);
    void onCodeListOpening(CodeList *list);
    void onCodeListChoice(CodeList *list);
    void onTipRequested(CodeTip *tip);
    void onTipContent(CodeTip *tip);
    void onControlDropped(const QString &text);

    QPointer<CodeEditor> m_editor;
    const ombEditorCls *m_assist;
    DropAction m_dropAction = DropIgnored;
    QList<QIcon> m_images;
    CodeRange m_codeListStart;
    CodeRange m_tipAnchor;
};
