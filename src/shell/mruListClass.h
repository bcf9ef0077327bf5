#pragma once
#include <QStringList>

// The paths of the SQL script files opened most recently, newest first, at most
// ten, kept under the program title's section "MRUFiles". Loads itself when
// created and saves itself when destroyed.
class mruListClass
{
public:
    static constexpr int MaxEntries = 10;

    mruListClass();
    ~mruListClass();
    mruListClass(const mruListClass &) = delete;
    mruListClass &operator=(const mruListClass &) = delete;

    const QStringList &ReturnMRUList() const { return m_items; }
    // The path at position i (from 1), moved to the front; "" when i is out of
    // range or the file is gone.
    QString OpenMRUItem(int i);
    int MRUCount() const { return int(m_items.size()); }
    void AddMRUItem(const QString &newItem);
    void SaveMRUFileList() const;

private:
    QStringList m_items;
};
