#pragma once

#include "CodeEditorLanguage.h"

#include <QString>
#include <QStringList>
#include <memory>

// Registers word-list languages by name for every code editor of the program.
// A registration lasts as long as the globals object that made it; the names
// compare without regard to letter case, and a later registration of a name
// replaces the earlier one.
class CodeEditorGlobals
{
public:
    CodeEditorGlobals() = default;
    ~CodeEditorGlobals();
    CodeEditorGlobals(const CodeEditorGlobals &) = delete;
    CodeEditorGlobals &operator=(const CodeEditorGlobals &) = delete;

    void registerLanguage(const QString &name, const CodeEditorLanguage &language);
    void unregisterLanguage(const QString &name);

    // Program-wide lookup over every living globals object.
    static std::shared_ptr<const CodeEditorLanguage> findLanguage(const QString &name);
    static QStringList registeredNames();

private:
    QStringList m_names;
};
