#pragma once
#include <ombRuntime/AdoConnection.h>

#include <QList>
#include <QString>
#include <QStringList>

// The client code of the statement wizard: ADO code in VBScript or Visual Basic
// that creates a connection and a command, assigns the statement and declares
// every parameter the provider derives for it, or the statement alone. The
// statement reaches the code through Basic literals with its quotes doubled, so
// the code builds the statement as it was.
class InsUpdDelWizCode
{
public:
    enum Option { VBScript = 1, VisualBasic = 2, StatementOnly = 3 };

    struct Parameter
    {
        int adoType = 0;
        long size = 0;
        int numericScale = 0;
        int precision = 0;
        long attributes = 0;
    };

    struct Derived
    {
        bool ok = false;
        QList<Parameter> parameters;
        // The provider's first error, when the derivation failed.
        QString error;
    };

    // Lets the provider derive the parameters of the statement's markers on the
    // connection. Nothing runs on the server.
    static Derived deriveParameters(const AdoConnectionPtr &connection, const QString &statement);

    // The statement prepared for WrapStatementForVB: its double quotes doubled.
    static QString basicLiteralText(const QString &statement);

    // The code text of the option. wrappedStatement is the statement assigned to
    // STMT (WrapStatementForVB over basicLiteralText); kind is the wizard's
    // (InsUpdDelWizText::Kind); columns name the INSERT's parameters in marker
    // order. Parameters beyond the chosen columns are named "P" and their position.
    static QString codeText(int kind, Option option, const QString &statement, const QString &wrappedStatement,
        const QString &connectionName, const QString &commandName, const QStringList &columns,
        const QList<Parameter> &parameters);
    // "Basic" for the two code options, "SQL" for the statement alone.
    static QString language(Option option);
};
