#pragma once
#include <ombRuntime/AdoParameter.h>
#include <ombRuntime/RuntimeExport.h>

#include <QList>

class AdoCommand;

// A command's Parameters collection, by position from 0 or by name (without
// regard to case). Refresh asks the driver: it prepares the statement, counts
// its markers and describes each (SQLDescribeParam), taking directions of a
// procedure call from SQLProcedureColumns where the driver lists them. A driver
// that cannot describe parameters raises DB_E_PARAMUNAVAILABLE (0x80040E51);
// a statement the driver rejects raises the driver's own error.
class OMB_RUNTIME_EXPORT AdoParameters
{
public:
    explicit AdoParameters(AdoCommand *owner)
        : m_owner(owner)
    {
    }

    int Count() const { return int(m_items.size()); }
    AdoParameter &Item(int index);
    AdoParameter &Item(const QString &name);
    AdoParameter &operator[](int index) { return Item(index); }
    AdoParameter &operator[](const QString &name) { return Item(name); }
    void Append(const AdoParameterPtr &parameter);
    void Delete(int index);
    void Delete(const QString &name);
    void Refresh();
    void clear() { m_items.clear(); }

    QList<AdoParameterPtr>::const_iterator begin() const { return m_items.cbegin(); }
    QList<AdoParameterPtr>::const_iterator end() const { return m_items.cend(); }
    const QList<AdoParameterPtr> &items() const { return m_items; }

private:
    AdoCommand *m_owner;
    QList<AdoParameterPtr> m_items;
};
