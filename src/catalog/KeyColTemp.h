#pragma once
#include <QString>

// One index-column row while a table's indexes are assembled; lives only during
// one key load.
class KeyColTemp
{
public:
    QString Index;
    bool Unique = false;
    QString IxType;
    QString Name;
    // 1 ascending, 2 descending, 0 not given.
    short Collate = 0;
    QString IndexLib;
    QString short_desc;
    QString SQLName;
    bool Relational = false;

    qint32 colnum() const { return m_colnum; }
    // Also sets CNString.
    void setColnum(qint32 position)
    {
        m_colnum = position;
        m_cnString = (QStringLiteral("     ") + QString::number(position)).right(4);
    }
    // The position right-aligned in four characters: its text order is the
    // numeric order for positions up to 9999.
    QString CNString() const { return m_cnString; }

private:
    qint32 m_colnum = 0;
    QString m_cnString;
};
