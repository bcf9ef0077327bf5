#include "IsamCodePage.h"

IsamCodePage::IsamCodePage(const char *name)
    : m_name(name)
{
    m_encoder.emplace(m_name.constData(), QStringConverter::Flag::Stateless);
}

bool IsamCodePage::encode(QStringView text, QByteArray &out, QString *missing)
{
    out = (*m_encoder)(text);
    if (!m_encoder->hasError())
        return true;
    // The first character the code page lacks, each tried with a converter of its own.
    missing->clear();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        QStringEncoder one(m_name.constData(), QStringConverter::Flag::Stateless);
        const QByteArray ignored = one(text.sliced(i, n));
        if (one.hasError()) {
            *missing = text.sliced(i, n).toString();
            break;
        }
        i += n;
    }
    if (missing->isEmpty())
        *missing = QStringLiteral("?");
    // Its error flag stays set: a new converter for the next text, made in place.
    m_encoder.emplace(m_name.constData(), QStringConverter::Flag::Stateless);
    return false;
}
