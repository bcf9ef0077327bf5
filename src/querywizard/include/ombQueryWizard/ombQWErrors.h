#pragma once
#include <ombQueryWizard/ombQueryWizardExport.h>

#include <QString>

// Error numbers of the query model. The collections use VB's numbers, which the
// pages show; the loads and the root use their own.
namespace ombQWErrors {

constexpr long NotFound = 5;
constexpr long SubscriptOutOfRange = 9;
constexpr long DuplicateKey = 457;

constexpr long SqlPrepare = 12123;
constexpr long ColumnsPrepare = -1321233;
constexpr long CatalogPrepare = 41231231;
constexpr long CatalogExecute = 123123123;
constexpr long BadTable = -12332112;
constexpr long CatalogList = -12332113;
constexpr long AddQueryName = 12323112;

// Throws OmbError with the number, the source word and the description.
[[noreturn]] OMB_QUERYWIZARD_EXPORT void raise(long number, const QString &source, const QString &description);

} // namespace ombQWErrors
