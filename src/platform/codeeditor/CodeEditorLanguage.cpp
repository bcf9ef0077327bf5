/*
 * Turns line-feed separated text into word lists for CodeEditorLanguage's single-string setters,
 * and builds the ready-made Basic definition. That definition is case-insensitive, with a keyword
 * list, operators, an apostrophe line comment and double-quoted strings.
 */
#include "CodeEditorLanguage.h"

QStringList CodeEditorLanguage::splitList(const QString &lineFeedList)
{
    QStringList out;
    const QStringList parts = lineFeedList.split(QLatin1Char('\n'));
    // p is taken by value so it can be trimmed without touching parts.
    for (QString p : parts) {
        if (p.endsWith(QLatin1Char('\r')))
            p.chop(1);
        // Empty entries are dropped. For example, "a\r\n\r\nb" splits into "a\r", "\r" and "b",
        // and yields just "a" and "b".
        if (!p.isEmpty())
            out.append(p);
    }
    return out;
}

CodeEditorLanguage CodeEditorLanguage::basic()
{
    CodeEditorLanguage l;
    l.setCaseSensitive(false);
    l.setKeywords(QStringList { "AddressOf", "And", "As", "Boolean", "ByRef", "Byte", "ByVal", "Call", "Case", "Const",
        "Currency", "Date", "Declare", "Dim", "Do", "Double", "Each", "Else", "ElseIf", "Empty", "End", "Enum", "Eqv",
        "Erase", "Error", "Event", "Exit", "False", "For", "Friend", "Function", "Get", "GoSub", "GoTo", "If", "Imp",
        "Implements", "In", "Integer", "Is", "Let", "Like", "Long", "Loop", "Me", "Mod", "New", "Next", "Not",
        "Nothing", "Null", "Object", "On", "Option", "Optional", "Or", "ParamArray", "Preserve", "Private", "Property",
        "Public", "RaiseEvent", "ReDim", "Resume", "Return", "Select", "Set", "Single", "Static", "Step", "Stop",
        "String", "Sub", "Then", "To", "True", "Type", "Until", "Variant", "Wend", "While", "With", "WithEvents",
        "Xor" });
    // The order here does not matter for matching: the lexer sorts operators longest first, so
    // "<=" wins over "<".
    l.setOperators(
        QStringList { "<>", "<=", ">=", "=", "<", ">", "+", "-", "*", "/", "\\", "^", "&", "(", ")", ",", ".", ":" });
    l.setSingleLineComment(QStringLiteral("'"));
    l.setStringDelimiters(QStringList { QStringLiteral("\"") });
    return l;
}
