/*
 * Finds, adds and removes entries of the property, error and field collections. Names match
 * whatever their case, and a missing index or name raises adErrItemNotFound through notFound. That
 * raise never returns, so every Item hands back only an element that exists, and each const Item
 * reuses its non-const twin. Fields keep a list of default values that runs parallel to their
 * items. Append and Delete refuse to change fields while the owner is open, and Delete renumbers
 * every field's index afterwards so that it matches the field's position.
 */
#include "AdoOdbc.h"
#include <ombRuntime/AdoErrors.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoProperties.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>

namespace {
// Marked noreturn, so the Item overloads can go on to index the list after calling it. The missing
// ordinal or name is added to the end of the message.
[[noreturn]] void notFound(const QString &what)
{
    AdoOdbc::raise(AdoErrorCode::adErrItemNotFound,
        QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal. (%1)")
            .arg(what),
        QStringLiteral("ADODB.Fields"));
}
} // namespace

// --- AdoProperties

int AdoProperties::find(const QString &name) const
{
    // Linear search in which the first match, ignoring case, wins; -1 tells callers the name is
    // absent.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

AdoProperty &AdoProperties::Item(int index)
{
    if (index < 0 || index >= m_items.size())
        notFound(QString::number(index));
    return m_items[index];
}

AdoProperty &AdoProperties::Item(const QString &name)
{
    const int i = find(name);
    if (i < 0)
        notFound(name);
    return m_items[i];
}

const AdoProperty &AdoProperties::Item(int index) const
{
    // The cast only reaches the bounds-checked lookup; nothing is modified, so the const overloads
    // share one check with the non-const ones.
    return const_cast<AdoProperties *>(this)->Item(index);
}

const AdoProperty &AdoProperties::Item(const QString &name) const
{
    return const_cast<AdoProperties *>(this)->Item(name);
}

QVariant AdoProperties::value(const QString &name) const
{
    const int i = find(name);
    // An absent name gives an invalid QVariant rather than raising, unlike Item.
    return i < 0 ? QVariant() : m_items[i].Value();
}

// A name already present in any case is replaced where it stands, so its position is kept and the
// new spelling of the name is stored; otherwise the property is appended.
void AdoProperties::set(const QString &name, int type, const QVariant &value, long attributes)
{
    const int i = find(name);
    if (i >= 0)
        m_items[i] = AdoProperty(name, type, value, attributes);
    else
        m_items.append(AdoProperty(name, type, value, attributes));
}

// --- AdoErrors

const AdoError &AdoErrors::Item(int index) const
{
    if (index < 0 || index >= m_items.size())
        notFound(QString::number(index));
    return m_items[index];
}

// --- AdoFields

// A name is found whatever its case, as ADO finds it; but a field of exactly
// that name comes first, since a result may hold two names that differ only in
// case (DB2's V and "v", PostgreSQL's v and "V").
int AdoFields::indexOf(const QString &name) const
{
    int found = -1;
    // Example: with fields "v" at 0 and "V" at 1, looking up "V" records 0 as the case-insensitive
    // match and then returns 1 on the exact match. Looking up "x" returns -1.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->Name() == name)
            return int(i);
        if (found < 0 && m_items[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            found = int(i);
    }
    return found;
}

AdoField &AdoFields::Item(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        notFound(QString::number(index));
    return *m_items[size_t(index)];
}

AdoField &AdoFields::Item(const QString &name)
{
    const int i = indexOf(name);
    if (i < 0)
        notFound(name);
    return *m_items[size_t(i)];
}

const AdoField &AdoFields::Item(int index) const
{
    return const_cast<AdoFields *>(this)->Item(index);
}

const AdoField &AdoFields::Item(const QString &name) const
{
    return const_cast<AdoFields *>(this)->Item(name);
}

AdoField &AdoFields::add(const QString &name, int type, long definedSize, long attributes)
{
    // Each field is built knowing its owner and its position, and a default is appended at the
    // same time, so m_defaults[i] always belongs to m_items[i].
    m_items.push_back(std::make_unique<AdoField>(m_owner, int(m_items.size()), name, type, definedSize, attributes));
    m_defaults.append(QVariant());
    return *m_items.back();
}

void AdoFields::Append(const QString &name, int type, long definedSize, long attributes, const QVariant &fieldValue)
{
    // Fields can be changed only when there is no owner or the owner is closed.
    if (m_owner && m_owner->State() != adStateClosed)
        AdoOdbc::raise(AdoErrorCode::adErrObjectOpen,
            QStringLiteral("Operation is not allowed when the object is open."), QStringLiteral("ADODB.Fields"));
    // A name that differs only in case also counts as a duplicate, because indexOf ignores case.
    if (indexOf(name) >= 0)
        AdoOdbc::raise(AdoErrorCode::adErrObjectInCollection,
            QStringLiteral("Object is already in collection. Cannot append. (%1)").arg(name),
            QStringLiteral("ADODB.Fields"));
    long size = definedSize;
    // Example: an adInteger appended with definedSize 0 takes the type's fixed size. adChar,
    // adWChar and adBinary keep the size given, even 0, because for them the size is a length.
    if (size <= 0 && AdoTypes::fixedSize(type) > 0 && type != adChar && type != adWChar && type != adBinary)
        size = AdoTypes::fixedSize(type);
    AdoField &f = add(name, type, size, attributes == adFldUnspecified ? 0 : attributes);
    // The value given is stored in the slot that add just appended for this field.
    m_defaults.last() = fieldValue;
    // Only numeric and timestamp types get a precision (and some a scale) here; every other type
    // keeps the values the field was constructed with.
    switch (type) {
    case adTinyInt:
    case adUnsignedTinyInt:
        f.m_precision = 3;
        break;
    case adSmallInt:
    case adUnsignedSmallInt:
        f.m_precision = 5;
        break;
    case adInteger:
    case adUnsignedInt:
        f.m_precision = 10;
        break;
    case adBigInt:
        f.m_precision = 19;
        break;
    case adSingle:
        f.m_precision = 7;
        break;
    case adDouble:
        f.m_precision = 15;
        break;
    case adDBTimeStamp:
        f.m_precision = 19;
        f.m_numericScale = 0;
        break;
    case adNumeric:
    case adDecimal:
        f.m_precision = 18;
        f.m_numericScale = 0;
        break;
    default:
        break;
    }
}

void AdoFields::Delete(int index)
{
    if (m_owner && m_owner->State() != adStateClosed)
        AdoOdbc::raise(AdoErrorCode::adErrObjectOpen,
            QStringLiteral("Operation is not allowed when the object is open."), QStringLiteral("ADODB.Fields"));
    if (index < 0 || index >= int(m_items.size()))
        notFound(QString::number(index));
    // The item and its default are erased together, then every field is renumbered. Example:
    // deleting index 1 of three fields moves the old index 2 to index 1.
    m_items.erase(m_items.begin() + index);
    m_defaults.removeAt(index);
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->m_index = int(i);
}

void AdoFields::Delete(const QString &name)
{
    const int i = indexOf(name);
    if (i < 0)
        notFound(name);
    // The name goes through indexOf, so a field whose name matches exactly is the one removed
    // ahead of one that matches only without case.
    Delete(i);
}
