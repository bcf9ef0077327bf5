#pragma once
#include "IsamTarget.h"

#include <QString>
#include <QStringList>

// The export types the export wizard offers and the settings model knows,
// each with its family: which browse filter it shows and which export target
// writes it. The entry texts are also what the type is called in settings and
// messages.
namespace ExportTypeList {

enum class Family { Access, FoxPro, DBase, Paradox, Excel, Lotus, Html, Text };

// The wizard's 15 entries, "Access" to "Text;", in list order.
QStringList wizardEntries();
// The family of a wizard entry (by list index); Access for an index outside the list.
Family wizardFamily(int index);

// The browse dialog's filter of a family ("Description|patterns").
QString fileFilter(Family family);
// The target that writes a family.
IsamTarget::Format targetFormat(Family family);
// Whether the target path names a folder (the table becomes a file in it)
// rather than a database or workbook file.
bool targetIsFolder(Family family);

} // namespace ExportTypeList
