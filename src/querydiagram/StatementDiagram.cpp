/*
 * Carries out the steps of drawing one statement: a new parser loads the grammar file and parses
 * the statement, then a new query diagram window is made, shown and drawn from that parser. Every
 * failure caught here is returned as a Failure instead of being raised, with one message for
 * loading the grammar and another for everything after it.
 */
#include "StatementDiagram.h"

#include "IQueryDiagram.h"
#include "ombPloviksParser.h"

#include <ombRuntime/OmbError.h>
#include <ombRuntime/Windows.h>

#include <QCoreApplication>
#include <QDir>

namespace StatementDiagram {

QString grammarFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("db2sql4a.cgt"));
}

bool available()
{
    return Windows::available<IQueryDiagram>();
}

std::optional<Failure> draw(const QString &statement, const std::function<void(const QString &)> &progress)
{
    // progress is optional; an empty function skips every message.
    const auto say = [&progress](const char *text) {
        if (progress)
            progress(QString::fromLatin1(text));
    };
    std::shared_ptr<ombPloviksParser> parser;
    try {
        say("Initializing Parser...");
        parser = std::make_shared<ombPloviksParser>();
        say("Loading Grammar...");
        parser->LoadGrammer(grammarFile());
    } catch (const std::exception &) {
        return Failure { QStringLiteral("Error loading grammer file"),
            QStringLiteral("Please ensure that the .CGT file is in the Ombrix directory") };
    }
    try {
        say("Begin Parse...");
        parser->DoParse(statement, true);
        say("Load new diagram engine...");
        IQueryDiagram *window = Windows::create<IQueryDiagram>();
        // Without a window the failure is returned before anything is shown.
        if (!window)
            return Failure { QStringLiteral("Error parsing statement!"),
                QStringLiteral("The query diagram is not available.") };
        // The window is shown before drawing, so a failure while drawing leaves it open.
        window->Show();
        say("Draw Query Parse...");
        window->DrawQuery(statement, parser);
    } catch (const OmbError &e) {
        // The parser's own fields describe a parse failure; anything the drawing raised describes itself.
        const QString description
            = e.number() >= ombPloviksParser::LexicalError && e.number() <= ombPloviksParser::TreeShapeError
            ? parser->LEDescription
            : e.description();
        return Failure { QStringLiteral("Error parsing statement!"), description };
    } catch (const std::exception &e) {
        return Failure { QStringLiteral("Error parsing statement!"), QString::fromLocal8Bit(e.what()) };
    }
    return std::nullopt;
}

} // namespace StatementDiagram
