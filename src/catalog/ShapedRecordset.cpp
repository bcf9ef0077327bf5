/*
 * Holds a parent recordset and one child recordset per appended row, and finds a row's child by
 * the parent's 1-based AbsolutePosition.
 */
#include "ShapedRecordset.h"

#include <ombRuntime/AdoRecordset.h>

ShapedRecordset::ShapedRecordset(std::shared_ptr<AdoRecordset> parent, QString childField, QString relateField)
    : m_parent(std::move(parent))
    , m_childField(std::move(childField))
    , m_relateField(std::move(relateField))
{
}

std::shared_ptr<AdoRecordset> ShapedRecordset::Child() const
{
    // At BOF or EOF the parent has no current row, so there is no child.
    if (!m_parent || m_parent->Eof() || m_parent->Bof())
        return nullptr;
    return Child(int(m_parent->AbsolutePosition()));
}

std::shared_ptr<AdoRecordset> ShapedRecordset::Child(int parentRow) const
{
    if (parentRow < 1 || parentRow > m_children.size())
        return nullptr;
    return m_children[parentRow - 1];
}
