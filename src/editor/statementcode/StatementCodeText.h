#pragma once
#include <QList>
#include <QString>

// The source texts the SQL editor's Statement menu generates for client
// programs, from a statement and what the driver says of it. Line breaks are
// CR LF; a statement goes into Basic string literals with its double quotes
// doubled, so the generated code compiles and builds the statement as it was.
class StatementCodeText
{
public:
    struct Column
    {
        QString name;
        int adoType = 0;
    };
    struct Parameter
    {
        int adoType = 0;
        int direction = 1;
        long size = 0;
        int numericScale = 0;
        int precision = 0;
        long attributes = 0;
    };

    // Basic lines that build the statement in STMT, one line of code per line
    // of the statement, joined by vbCrLf so that the statement keeps its lines
    // (and a "--" comment ends where it ended).
    static QString vbLines(const QString &statement);
    // A class with one private field and one read-only property per column,
    // with the Basic lines of the statement between fields and properties.
    static QString classText(const QList<Column> &columns, const QString &statementLines);
    // ADO command code: connection, command, the statement as wrapped, one
    // parameter declaration per parameter with its own direction, and the value lines.
    static QString adoParameterCode(const QString &wrappedStatement, const QList<Parameter> &parameters);

    // " as integer", " AS DECIMAL", ... for an ADO type code.
    static QString classTypeWords(int adoType);
    // "adParamInput", "adParamOutput", "adParamInputOutput", "adParamReturnValue";
    // "adParamUnknown" for any other direction.
    static QString directionName(int direction);
};
