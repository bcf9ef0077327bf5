#include <ombRuntime/ClientCopy.h>
#include <ombRuntime/SqlWordReader.h>

namespace omb {

ClientCopy clientCopyOf(QStringView sql)
{
    // The server's grammar: COPY [BINARY] name [(columns)] | (query), then
    // FROM or TO and its target, STDIN | STDOUT | 'file' | PROGRAM '...'. The
    // first FROM or TO at the top level is that word.
    SqlWordReader words(sql);
    words.next();
    if (!words.isWord(QLatin1StringView("COPY")))
        return ClientCopy::None;
    while (words.next() != SqlWordReader::Kind::End) {
        const bool from = words.isWord(QLatin1StringView("FROM"));
        if (!from && !words.isWord(QLatin1StringView("TO")))
            continue;
        // PostgreSQL takes either word either way: both name the client.
        words.next();
        if (words.isWord(QLatin1StringView("STDIN")) || words.isWord(QLatin1StringView("STDOUT")))
            return from ? ClientCopy::FromClient : ClientCopy::ToClient;
        return ClientCopy::None;
    }
    return ClientCopy::None;
}

QString unservedStatement(QStringView sql)
{
    switch (clientCopyOf(sql)) {
    case ClientCopy::FromClient:
        return QStringLiteral("COPY ... FROM STDIN reads its rows from the program over the connection itself, in a "
                              "way of the server's own that the program cannot serve, so the statement was not sent. "
                              "Write the rows with INSERT statements (pg_dump --inserts writes a dump so), or run the "
                              "script with psql.");
    case ClientCopy::ToClient:
        return QStringLiteral("COPY ... TO STDOUT writes its rows to the program over the connection itself, in a "
                              "way of the server's own that the program cannot serve, so the statement was not sent. "
                              "Read the rows with the query itself (SELECT ...), or run the statement with psql.");
    case ClientCopy::None:
        break;
    }
    return {};
}

} // namespace omb
