/*
 * Provides two test language definitions and a gtest fixture with a sized, shown and focused
 * editor, plus helpers that read back the lexer's styling. Both languages are registered by name
 * on the fixture's own globals in SetUp. styleAt forces a full colourise before it reads one
 * character's style. styleMap turns that style into one letter per character, so a test can
 * compare a line's highlighting as a plain string.
 */
#pragma once
#include "CodeEditor.h"
#include "CodeEditorFindDialog.h"
#include "CodeEditorGlobals.h"
#include "CodeEditorLexer.h"
#include "FileBytes.h"
#include "SmallDisk.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

// The code editor test's sources share these: its includes, two languages and
// the fixture with an editor.
inline CodeEditorLanguage miniSql()
{
    CodeEditorLanguage l;
    // Keywords are newline-separated and may hold a space, as with GROUP BY and END IF. END and
    // END IF are also both scope closers.
    l.setKeywords(QStringLiteral("SELECT\nFROM\nWHERE\nGROUP BY\nEND\nEND IF\nIF\nBEGIN"));
    l.setOperators(QStringLiteral("=\n<>\n<=\n||\n(\n)\n,"));
    l.setScopeOpeners(QStringLiteral("BEGIN\nIF\n("));
    l.setScopeClosers(QStringLiteral("END\nEND IF\n)"));
    l.setSingleLineComment(QStringLiteral("--"));
    l.setBlockComment(QStringLiteral("/*"), QStringLiteral("*/"));
    l.setStringDelimiters(QStringLiteral("'\n'"));
    l.setTerminator(QStringLiteral(";"));
    return l;
}

// The routine editor's case-sensitive language with its two-word keywords.
inline CodeEditorLanguage procedureLanguage()
{
    CodeEditorLanguage l;
    // Matching is case-sensitive, so INSERT and insert are listed as separate keywords.
    l.setCaseSensitive(true);
    l.setKeywords(QStringList { "WHEN", "THEN", "ELSE", "AS", "DO", "LEAVE", "fetch", "INTO", "CLOSE", "SELECT",
        "UPDATE", "INSERT", "insert", "new", "delete", "FROM", "WHERE", "GROUP BY", "HAVING" });
    l.setOperators(QStringLiteral(">\n<\n<=\n>=\n<>\n||\n-\n*\n/"));
    l.setSingleLineComment(QStringLiteral("//"));
    l.setBlockComment(QStringLiteral("/*"), QStringLiteral("*/"));
    l.setScopeOpeners(QStringLiteral("{\n(\nWHILE\nBEGIN"));
    l.setScopeClosers(QStringLiteral("}\n)\nEND WHILE\nEND"));
    l.setStringDelimiters(QStringLiteral("\"\n'"));
    l.setEscapeChar(QStringLiteral("\\"));
    return l;
}

class CodeEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_globals.registerLanguage(QStringLiteral("MiniSQL"), miniSql());
        m_globals.registerLanguage(QStringLiteral("SQL Procedures"), procedureLanguage());
        // The editor is shown and focused so that tests act on a visible widget.
        m_editor.resize(600, 300);
        m_editor.show();
        m_editor.setFocus();
    }

    int styleAt(int line, int column)
    {
        // Colourising from position 0 to -1 restyles the whole document, so the style read next
        // reflects the current text.
        m_editor.SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1L);
        return static_cast<int>(m_editor.SendScintilla(
            QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(m_editor.positionFromLineColumn(line, column))));
    }

    // Style of every character of line 0, one letter per character.
    QString styleMap(int line = 0)
    {
        const QString t = m_editor.lineText(line);
        QString out;
        // Each styleAt call colourises the whole document again, so a map costs one full colourise
        // per character.
        for (int i = 0; i < t.size(); ++i) {
            switch (styleAt(line, i)) {
            case CodeEditorLexer::Keyword:
                out += 'K';
                break;
            case CodeEditorLexer::Operator:
                out += 'O';
                break;
            case CodeEditorLexer::Comment:
                out += 'C';
                break;
            case CodeEditorLexer::String:
                out += 'S';
                break;
            case CodeEditorLexer::Number:
                out += 'N';
                break;
            case CodeEditorLexer::Identifier:
                out += 'i';
                break;
            // Any style without a letter, such as the default style, shows as a dot.
            default:
                out += '.';
            }
        }
        return out;
    }

    // m_globals is declared before m_editor, so it is constructed first and destroyed last.
    CodeEditorGlobals m_globals;
    CodeEditor m_editor;
};
