/*
 * Keeps a code list's items in adding order; the item readers answer an empty string, 0 or -1 out
 * of range, and the selection is always -1 or a valid index.
 */
#include "CodeList.h"

int CodeList::addItem(const QString &text, int image, long data)
{
    m_items.append(Item { text, image, data });
    return count() - 1;
}

void CodeList::clear()
{
    m_items.clear();
    // The selection is reset with the items, so it never points past an emptied list.
    m_selected = -1;
}

QString CodeList::itemText(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index).text : QString();
}

long CodeList::itemData(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index).data : 0;
}

int CodeList::itemImage(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index).image : -1;
}

int CodeList::findItem(const QString &text, bool acceptPrefix) const
{
    if (text.isEmpty())
        return -1;
    // An exact match wins over any prefix match, even an earlier one: for "sel" with items
    // "select", "sel", this answers 1.
    for (int i = 0; i < count(); ++i)
        if (m_items.at(i).text.compare(text, Qt::CaseInsensitive) == 0)
            return i;
    if (acceptPrefix)
        for (int i = 0; i < count(); ++i)
            if (m_items.at(i).text.startsWith(text, Qt::CaseInsensitive))
                return i;
    return -1;
}

void CodeList::setSelectedIndex(int index)
{
    m_selected = index >= 0 && index < count() ? index : -1;
}
