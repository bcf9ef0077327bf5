#pragma once
#include <QString>
#include <ombRuntime/RuntimeExport.h>

#include <memory>

class AdoConnection;

// ADOX's Catalog, as far as creating the local work database goes: Create takes
// the Jet connection string ("provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>")
// and creates an empty SQLite database in that file. It raises when the file
// exists or cannot be created.
class OMB_RUNTIME_EXPORT AdoxCatalog
{
public:
    std::shared_ptr<AdoConnection> Create(const QString &connectionString);
    std::shared_ptr<AdoConnection> ActiveConnection() const { return m_connection; }
    void setActiveConnection(const std::shared_ptr<AdoConnection> &connection) { m_connection = connection; }

private:
    std::shared_ptr<AdoConnection> m_connection;
};
