#include "mruListClass.h"

#include "ShellUtilities.h"
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

#include <QCoreApplication>

namespace {
const QString Section = QStringLiteral("MRUFiles");
}

mruListClass::mruListClass()
{
    QStringList stored;
    for (int key = 1;; ++key) {
        const QString value = SettingsStore::getSetting(programTitle(), Section, QString::number(key), QString());
        if (value.isEmpty())
            break;
        stored << value;
    }
    // Adding from the oldest to the newest rebuilds the stored order, skipping
    // missing files and keeping a duplicate at its lower key.
    for (auto it = stored.crbegin(); it != stored.crend(); ++it)
        AddMRUItem(*it);
}

mruListClass::~mruListClass()
{
    // The settings store needs the application object; a list destroyed at
    // program exit after it (the program saves at shutdown) writes nothing.
    if (QCoreApplication::instance())
        SaveMRUFileList();
}

QString mruListClass::OpenMRUItem(int i)
{
    if (i < 1 || i > m_items.size())
        return QString();
    const QString path = m_items.at(i - 1);
    if (!FileExists(path))
        return QString();
    if (m_items.size() > 1)
        m_items.move(i - 1, 0);
    return path;
}

void mruListClass::AddMRUItem(const QString &newItem)
{
    if (!FileExists(newItem))
        return;
    for (int k = 0; k < m_items.size(); ++k) {
        if (m_items.at(k).compare(newItem, Qt::CaseInsensitive) == 0) {
            if (k == 0)
                return;
            m_items.removeAt(k);
            break;
        }
    }
    m_items.prepend(newItem);
    while (m_items.size() > MaxEntries)
        m_items.removeLast();
}

void mruListClass::SaveMRUFileList() const
{
    for (int p = 0; p < m_items.size(); ++p)
        SettingsStore::saveSetting(programTitle(), Section, QString::number(p + 1), m_items.at(p));
    // Keys above the count hold entries that were dropped; left in place they
    // would come back at the next start. The list never holds more than
    // MaxEntries, and the loader stops at the first gap.
    for (int key = int(m_items.size()) + 1; key <= MaxEntries; ++key)
        SettingsStore::deleteSetting(programTitle(), Section, QString::number(key));
}
