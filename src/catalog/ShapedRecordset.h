#pragma once
#include <QList>
#include <QString>

#include <memory>

class AdoRecordset;

// A two-level recordset built in memory: parent rows, and for each parent row
// its own recordset of child rows, related on one field. It stands for a
// shaped recordset of the data-shaping provider; the child recordset of the
// parent's current row is what its chapter field would give.
class ShapedRecordset
{
public:
    ShapedRecordset(std::shared_ptr<AdoRecordset> parent, QString childField, QString relateField);

    std::shared_ptr<AdoRecordset> Parent() const { return m_parent; }
    // The name the chapter field would have ("SCOLS", "COLS").
    QString ChildField() const { return m_childField; }
    // The field parent and child rows are related on.
    QString RelateField() const { return m_relateField; }
    // The child rows of the parent's current row; nullptr when there is none.
    std::shared_ptr<AdoRecordset> Child() const;
    // The child rows of the parent row at the 1-based position.
    std::shared_ptr<AdoRecordset> Child(int parentRow) const;

    // Adds a parent row with its (open, in-memory) child recordset.
    void appendChild(std::shared_ptr<AdoRecordset> child) { m_children << std::move(child); }

private:
    std::shared_ptr<AdoRecordset> m_parent;
    QString m_childField;
    QString m_relateField;
    QList<std::shared_ptr<AdoRecordset>> m_children;
};
