#pragma once

#include "ombSyntax.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace pugi {
class xml_document;
}
class CodeEditorGlobals;
class CodeList;

// The editor assist: builds the editor language "SQL2" from "SQLGrammer.XML" and
// reads snippets and function prototypes from "SQLHelpAndPrototypes.xml", both
// in the program folder. A grammar file that cannot be used leaves EditorState
// at 0 (editors fall back to "SQL"); a help file that cannot be used makes the
// constructor throw OmbError naming the file and the reason.
class ombEditorCls
{
public:
    static constexpr long ErrHelpFile = 30101;
    static constexpr const char *GrammarFileName = "SQLGrammer.XML";
    static constexpr const char *HelpFileName = "SQLHelpAndPrototypes.xml";

    ombEditorCls();
    explicit ombEditorCls(const QString &folder);
    ~ombEditorCls();
    ombEditorCls(const ombEditorCls &) = delete;
    ombEditorCls &operator=(const ombEditorCls &) = delete;

    // 1 once "SQL2" is registered, else 0.
    qint32 EditorState() const { return m_editorState; }
    // Why "SQL2" was not registered; empty when it was.
    QString grammarError() const { return m_grammarError; }

    // Distinct classes of the entries in order of first occurrence; names that
    // differ only in letter case count as one, the first form stays.
    QStringList TTClasses() const { return m_classes; }
    // ToolTip texts of the entries whose Class is exactly vClass.
    QStringList ItemsInClass(const QString &vClass) const;

    // Builds "SQL2" from a grammar document and registers it; all or nothing.
    bool SetUpEditor(const pugi::xml_document &xdoc);

    // ReplacementText of the first entry whose ToolTip is exactly the caption.
    QString GetReplaceMentText(const QString &caption) const;
    // Appends one item per entry: snippets by caption, functions by name; image
    // and item data are the entry's ElementType.
    void PopulateCodelist(CodeList *ListCtrl) const;
    // ToolTip (prototype) of the first entry whose ReplacementText is exactly the name.
    QString GetCurrentTip(const QString &functionName) const;

    const QList<ombSyntax> &items() const { return m_items; }
    const CodeEditorGlobals *CMAXGlobals() const { return m_globals.get(); }

private:
    void load(const QString &folder);
    void readHelp(const QString &path);
    void AddUniqueClass(const QString &name);

    QList<ombSyntax> m_items;
    QStringList m_classes;
    qint32 m_editorState = 0;
    QString m_grammarError;
    std::unique_ptr<CodeEditorGlobals> m_globals;
};
