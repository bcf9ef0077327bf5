/*
 * Opens a new sheet for a Properties collection, or for a field's attribute labels as decoded by
 * DecodeFieldAttributes. Each call makes its own sheet; the field sheet is then moved to a
 * position given in twips.
 */
#include "AdoPropertySheets.h"

#include "AdoHelpers.h"
#include "G.h"
#include <ombRuntime/AdoField.h>
#include <ombRuntime/Twips.h>

#include <QMdiSubWindow>

namespace AdoHelpers {

void ShowProperties(const AdoProperties &properties)
{
    auto *sheet = new G;
    sheet->setWindowTitle(QStringLiteral("Object Properties"));
    sheet->DecodeProperties(properties);
    sheet->showSheet();
}

void ShowFieldAttributes(const AdoField &field, double left, double top)
{
    const QStringList labels = DecodeFieldAttributes(qint32(field.Attributes()));
    auto *sheet = new G;
    sheet->setWindowTitle(QStringLiteral("Field Attributes: ") + field.Name());
    sheet->ShowFieldAttributes(labels);
    sheet->showSheet();
    // When the sheet sits in an MDI subwindow, the subwindow is what must move.
    QWidget *frame = qobject_cast<QMdiSubWindow *>(sheet->parentWidget()) ? sheet->parentWidget() : sheet;
    frame->move(omb::twipsToPixels(left), omb::twipsToPixels(top));
}

} // namespace AdoHelpers
