#pragma once
#include <QString>

class AdoField;
class AdoProperties;

// The ADO helpers that open property sheets (the rest of AdoHelpers has no window).
namespace AdoHelpers {

// A new sheet "Object Properties" listing a connection's, command's,
// recordset's or field's Properties collection.
void ShowProperties(const AdoProperties &properties);
// A new sheet "Field Attributes: " and the field's name, listing the labels of
// its attribute flags, placed at left and top (twips).
void ShowFieldAttributes(const AdoField &field, double left, double top);

} // namespace AdoHelpers
