#pragma once

#include <QString>

class QGridLayout;
class QWidget;

// Shared bits of the declaration wizards' forms.
class RoutineWizardLayout
{
public:
    // Puts a caption above the field at the cell of the header grid.
    static void addField(QGridLayout *layout, int row, int col, const QString &caption, QWidget *field);
    // The library names of the catalog model; none when the catalog cannot be read.
    static QStringList libraryNames();
    static QString catalogSeparator();
};
