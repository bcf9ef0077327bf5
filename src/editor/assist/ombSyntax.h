#pragma once

#include <QString>

// One entry of the editor assist: a snippet (ElementType 1, filed under the
// class "Skeleton") or a SQL function prototype (ElementType 0).
class ombSyntax
{
public:
    enum ElementTypes { ElementFunction = 0, ElementSnippet = 1 };

    // Snippet: the body to insert. Function: its name, the key of tip lookups.
    const QString &ReplacementText() const { return m_replacementText; }
    void setReplacementText(const QString &v) { m_replacementText = v; }

    // Snippet: the caption shown in lists, the key of insert-text lookups.
    // Function: the prototype shown as its tip.
    const QString &ToolTip() const { return m_toolTip; }
    void setToolTip(const QString &v) { m_toolTip = v; }

    const QString &Class() const { return m_class; }
    void setClass(const QString &v) { m_class = v; }

    const QString &HelpText() const { return m_helpText; }
    void setHelpText(const QString &v) { m_helpText = v; }

    qint32 Args() const { return m_args; }
    void setArgs(qint32 v) { m_args = v; }

    qint32 ElementType() const { return m_elementType; }
    void setElementType(qint32 v) { m_elementType = v; }

private:
    QString m_replacementText;
    QString m_toolTip;
    QString m_class;
    QString m_helpText;
    qint32 m_args = 0;
    qint32 m_elementType = 0;
};
