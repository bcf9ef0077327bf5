/*
 * Keeps the program-wide catalog in one function-local State holding the library and table
 * collections plus the loaded and schemas-supported flags, which the CatalogModel accessors and
 * the free functions below share. GetLibraries loads the list on first use through LoadLibraries,
 * which drops every registered library and then reads the schemata rowset. Reset and
 * DropAllLibraries clear that state again. Connection, mode, separator and skip count are read
 * from the Session at each call, not stored.
 */
#include "CatalogModel.h"
#include "CatalogQuery.h"

#include "LibDef.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Session.h>

namespace {

struct State
{
    LibraryCollection libraries;
    TableCollection tables;
    bool librariesLoaded = false;
    // Set only by a schemata load that got through every row; any failure there, and Reset, leave
    // it false.
    bool schemasSupported = false;
};

State &state()
{
    static State s;
    return s;
}

const QString kDefaultLibrary = QStringLiteral("<Default>");

} // namespace

namespace CatalogModel {

namespace {
NoticeHandler &noticeHandler()
{
    static NoticeHandler h;
    return h;
}
} // namespace

void setNoticeHandler(NoticeHandler handler)
{
    noticeHandler() = std::move(handler);
}

void notice(const QString &operation, const QString &description, const QString &sqlState, const QString &nativeError)
{
    // A copy: the handler may run the event loop, in which another may be installed.
    const NoticeHandler h = noticeHandler();
    if (h)
        h(operation, description, sqlState, nativeError);
}

std::shared_ptr<AdoConnection> Connection()
{
    return Session::instance().MainConnection();
}

QString Separator()
{
    const QString sep = Session::instance().CatalogSeparator();
    if (sep == QLatin1String(".") || sep == QLatin1String("/"))
        return sep;
    return QStringLiteral(".");
}

bool AS400Mode()
{
    return Session::instance().AS400SpecificMode();
}

int SkipCharCount()
{
    // A negative option value counts as 0 (e.g. -3 reads as 0), so StripSkipChars never slices
    // with a negative count.
    return qMax(0, int(Session::instance().options().SkipCharCount));
}

LibraryCollection &CatalogLibraries()
{
    return state().libraries;
}

TableCollection &CatalogTables()
{
    return state().tables;
}

bool LibrariesLoaded()
{
    return state().librariesLoaded;
}

bool SchemasSupported()
{
    return state().schemasSupported;
}

void DropAllLibraries()
{
    LibraryCollection &libs = state().libraries;
    // Every pass must shrink the collection or the loop would not end; comparing the count before
    // and after Drop shows whether Drop took the library out itself.
    while (libs.Count() > 0) {
        const LibDefPtr first = libs.Item(1);
        const int before = libs.Count();
        first->Drop();
        // Drop ignores its errors; a library it could not unregister must not stop the loop.
        if (libs.Count() == before)
            libs.Remove(1);
    }
    state().librariesLoaded = false;
}

void LoadLibraries()
{
    // Once loaded the list is kept; only Reset or DropAllLibraries clear the flag so that a later
    // call reads the schemata again.
    if (state().librariesLoaded)
        return;
    DropAllLibraries();
    try {
        const auto conn = Connection();
        if (!conn)
            throw OmbError(
                AdoErrorCode::adErrInvalidConnection, QStringLiteral("Catalog"), QStringLiteral("No connection."));
        const AdoRecordsetPtr rs = CatalogQuery::schema(conn, adSchemaSchemata);
        // The loop keeps no reference to each new LibDef; it only creates and names it.
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString name = rs->Fields().Item(QStringLiteral("SCHEMA_NAME")).Value().toString();
            const LibDefPtr lib = LibDef::create();
            lib->setName(name);
            lib->setSysName(name);
        }
        state().librariesLoaded = true;
        state().schemasSupported = true;
    } catch (...) {
        // Any failure lands here, including a missing connection or a row failing part-way:
        // libraries made from earlier rows stay, librariesLoaded stays false, and a "<Default>"
        // library is made alongside them.
        state().schemasSupported = false;
        const LibDefPtr lib = LibDef::create();
        try {
            lib->setName(kDefaultLibrary);
            lib->setSysName(kDefaultLibrary);
        } catch (...) {
            // "<Default>" may have been registered by a failing row before.
        }
    }
}

void Reset()
{
    state().libraries.Clear();
    state().tables.Clear();
    state().librariesLoaded = false;
    state().schemasSupported = false;
}

} // namespace CatalogModel

LibraryCollection &GetLibraries()
{
    // The flag is set even when LoadLibraries failed and left it false, so a failed schemata read
    // is not retried on every call.
    if (!state().librariesLoaded) {
        CatalogModel::LoadLibraries();
        state().librariesLoaded = true;
    }
    return state().libraries;
}

LibDefPtr GetLibrary(const QString &name)
{
    if (LibDefPtr lib = GetLibraries().Item(name))
        return lib;
    const LibDefPtr lib = LibDef::create();
    lib->setName(name);
    lib->setSysName(name);
    return lib;
}

LibDefPtr GetLibrary(int position)
{
    if (LibDefPtr lib = GetLibraries().Item(position))
        return lib;
    // e.g. position 7 with fewer than 7 libraries makes a library named "7".
    const QString name = QString::number(position);
    const LibDefPtr lib = LibDef::create();
    lib->setName(name);
    lib->setSysName(name);
    return lib;
}

void DropLibrary(const QString &name)
{
    // The try also covers GetLibraries, which may load the list on first use.
    try {
        if (const LibDefPtr lib = GetLibraries().Item(name))
            lib->Drop();
    } catch (...) {
    }
}

void DropLibrary(int position)
{
    try {
        if (const LibDefPtr lib = GetLibraries().Item(position))
            lib->Drop();
    } catch (...) {
    }
}

QString StripSkipChars(const QString &text)
{
    const int n = CatalogModel::SkipCharCount();
    if (n == 0)
        return text;
    // e.g. with a count of 2, "XXNAME" gives "NAME", and "AB" or "A" gives an empty string.
    if (text.size() <= n)
        return QString();
    return text.mid(n);
}
