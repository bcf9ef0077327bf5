#pragma once
#include <ombRuntime/AdoError.h>
#include <ombRuntime/RuntimeExport.h>

#include <QList>

// A connection's Errors collection. Every operation whose provider call reports
// diagnostics (a failure, or a success with information such as a server notice)
// replaces the collection's content with them; operations that report nothing
// leave it as it was, so callers read it after the fact and Clear it themselves.
class OMB_RUNTIME_EXPORT AdoErrors
{
public:
    int Count() const { return int(m_items.size()); }
    const AdoError &Item(int index) const; // raises adErrItemNotFound out of range
    const AdoError &operator[](int index) const { return Item(index); }
    void Clear() { m_items.clear(); }
    void Refresh() { }

    void replace(QList<AdoError> errors) { m_items = std::move(errors); }
    void append(const AdoError &error) { m_items.append(error); }

    QList<AdoError>::const_iterator begin() const { return m_items.cbegin(); }
    QList<AdoError>::const_iterator end() const { return m_items.cend(); }

private:
    QList<AdoError> m_items;
};
