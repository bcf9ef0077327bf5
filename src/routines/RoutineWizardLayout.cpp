#include "RoutineWizardLayout.h"

#include "CatalogModel.h"
#include "LibDef.h"

#include <ombRuntime/Session.h>

#include <QGridLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

void RoutineWizardLayout::addField(QGridLayout *layout, int row, int col, const QString &caption, QWidget *field)
{
    auto *cell = new QWidget(layout->parentWidget());
    auto *box = new QVBoxLayout(cell);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    if (!caption.isEmpty()) {
        auto *label = new QLabel(caption, cell);
        label->setBuddy(field);
        box->addWidget(label);
    }
    box->addWidget(field);
    layout->addWidget(cell, row, col);
}

QStringList RoutineWizardLayout::libraryNames()
{
    QStringList names;
    try {
        for (const LibDefPtr &lib : GetLibraries())
            names << lib->Name();
    } catch (const std::exception &) {
        // Without a catalog the list stays empty; a library can still be typed.
    }
    return names;
}

QString RoutineWizardLayout::catalogSeparator()
{
    const QString separator = Session::instance().CatalogSeparator();
    return separator.isEmpty() ? QStringLiteral(".") : separator;
}
