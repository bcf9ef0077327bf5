#pragma once
#include <ombGridReport/ombGridReportExport.h>

#include <QString>
#include <QtGlobal>

// Kinds of parameter prompt of a grid report. The member names, the misspelt
// third one included, are the ones saved reports and their users know.
enum ombPromptTypes : qint32 {
    ombPromptTypeValue = 0,
    ombPromptTypeList = 1,
    ombPtomptTypeListValue = 2,
    ombPromptTypeDatePicker = 3,
    ombPromptTypeDBList = 4,
    ombPromptTypeDBListValue = 5,
};

// The text the windows show for a prompt kind ("Value", "List", ...); empty for
// a number that is no kind.
OMB_GRIDREPORT_EXPORT QString ombPromptTypeCaption(qint32 promptType);
// The kinds as a grid drop-down list: "#0;Value|#1;List|...".
OMB_GRIDREPORT_EXPORT QString ombPromptTypeComboList();
