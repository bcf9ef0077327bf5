/*
 * Turns each result row into one observation for CSVAggr. begin maps the dimension names, then the
 * aggregate names, to column positions once; row reads those columns in that order into a reused
 * list and hands it to AddObsV.
 */
#include "CrossTabLoader.h"

#include "CSVAggr.h"
#include "CrossTabDecimal.h"
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/ResultRow.h>

CrossTabLoader::CrossTabLoader(CSVAggr &aggregator, QStringList dimensionFields, QStringList aggregateFields)
    : m_aggregator(aggregator)
    , m_names(std::move(dimensionFields) + std::move(aggregateFields))
{
    // There is one slot per name, and the slots are overwritten for each row.
    m_observation.resize(m_names.size());
}

void CrossTabLoader::begin(const AdoFields &fields)
{
    m_indexes.clear();
    m_decimal.clear();
    for (const QString &name : std::as_const(m_names)) {
        const int found = fields.indexOf(name);
        // begin throws on the first name that the result lacks.
        if (found < 0)
            throw OmbError(AdoErrorCode::adErrItemNotFound, QStringLiteral("ADODB.Fields"),
                QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                               "ordinal: ")
                    + name);
        const int type = fields.Item(found).Type();
        m_indexes << found;
        // Whether a position holds an exact decimal is decided once, from the field type, rather
        // than for each row.
        m_decimal << (type == adNumeric || type == adDecimal || type == adVarNumeric);
    }
}

void CrossTabLoader::row(const ResultRow &row)
{
    ++m_rows;
    for (qsizetype i = 0; i < m_indexes.size(); ++i) {
        QVariant v;
        try {
            // Timestamps with every digit of their fraction, and what no
            // QDateTime holds (24:00:00): values that differ stay apart.
            v = row.exactValue(m_indexes.at(i));
        } catch (const std::exception &) {
            ++m_unreadable;
            v = omb::dbNull();
        }
        // Only a decimal field's value that arrives as a string becomes a CrossTabDecimal; NULLs
        // and other types pass through unchanged.
        if (m_decimal.at(i) && v.typeId() == QMetaType::QString)
            v = QVariant::fromValue(CrossTabDecimal(v.toString()));
        m_observation[i] = std::move(v);
    }
    m_aggregator.AddObsV(m_observation);
}
