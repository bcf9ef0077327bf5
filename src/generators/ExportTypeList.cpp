/*
 * Maps the wizard's export entries, by list position, to a family, and each family to a browse
 * filter, a target format and whether the target path is a folder. wizardEntries() and
 * wizardFamily() both read the one WizardEntries array, so an index from the wizard's list names
 * the same entry in both.
 */
#include "ExportTypeList.h"

namespace ExportTypeList {

namespace {

struct Entry
{
    const char *text;
    Family family;
};

// List order is the wizard's order: an entry inserted here shifts the index that wizardFamily()
// reads for every entry after it, e.g. index 4 is now "Paradox 3.x;".
constexpr Entry WizardEntries[] = {
    { "Access", Family::Access },
    { "dBASE III;", Family::DBase },
    { "dBASE IV;", Family::DBase },
    { "dBASE 5.0;", Family::DBase },
    { "Paradox 3.x;", Family::Paradox },
    { "Paradox 4.x;", Family::Paradox },
    { "Paradox 5.x;", Family::Paradox },
    { "Excel 3.0;", Family::Excel },
    { "Excel 4.0;", Family::Excel },
    { "Excel 5.0;", Family::Excel },
    { "Excel 8.0;", Family::Excel },
    { "Lotus WK1;", Family::Lotus },
    { "Lotus WK3;", Family::Lotus },
    { "HTML Export;", Family::Html },
    { "Text;", Family::Text },
};

} // namespace

QStringList wizardEntries()
{
    QStringList out;
    for (const Entry &e : WizardEntries)
        out << QString::fromLatin1(e.text);
    return out;
}

Family wizardFamily(int index)
{
    // E.g. -1 or 15 returns Family::Access instead of reading past the 15-entry array.
    if (index < 0 || index >= int(std::size(WizardEntries)))
        return Family::Access;
    return WizardEntries[index].family;
}

QString fileFilter(Family family)
{
    switch (family) {
    // What is written: the "Access" target is a SQLite database file, the
    // Excel entries .xlsx workbooks, Lotus WK1 and WK3 worksheets.
    case Family::Access:
        return QStringLiteral("SQLite Databases|*.db;*.sqlite;*.sqlite3");
    case Family::FoxPro:
        return QStringLiteral("FoxPro Files|*.dbf");
    case Family::DBase:
        return QStringLiteral("dBase Files|*.dbf");
    case Family::Paradox:
        return QStringLiteral("Paradox Databases|*.db");
    case Family::Excel:
        return QStringLiteral("Excel Spreadsheets|*.xlsx");
    case Family::Lotus:
        return QStringLiteral("Lotus Worksheets|*.wk1;*.wk3");
    case Family::Html:
        return QStringLiteral("HTML Files|*.htm;*.html");
    case Family::Text:
        return QStringLiteral("Text Files|*.txt;*.csv");
    }
    // Reached only for a value outside the enum; each enumerator returns above.
    return {};
}

IsamTarget::Format targetFormat(Family family)
{
    switch (family) {
    case Family::Access:
        return IsamTarget::Format::Access;
    // FoxPro and dBASE share the DBase target, and both filters ask for .dbf files.
    case Family::FoxPro:
    case Family::DBase:
        return IsamTarget::Format::DBase;
    case Family::Paradox:
        return IsamTarget::Format::Paradox;
    case Family::Excel:
        return IsamTarget::Format::Excel;
    case Family::Lotus:
        return IsamTarget::Format::Lotus;
    case Family::Html:
        return IsamTarget::Format::Html;
    case Family::Text:
        return IsamTarget::Format::Text;
    }
    return IsamTarget::Format::Access;
}

bool targetIsFolder(Family family)
{
    // Families written as one file per table in a folder; Access and Excel, through the default
    // branch, name a single database or workbook file.
    switch (family) {
    case Family::FoxPro:
    case Family::DBase:
    case Family::Paradox:
    case Family::Html:
    case Family::Text:
        return true;
    default:
        return false;
    }
}

} // namespace ExportTypeList
