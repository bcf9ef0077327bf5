#pragma once
#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <optional>

// Text in one single-byte code page (Windows-1252, code page 437), as the
// dBASE, Paradox and Lotus targets keep it. A text holding a character the
// code page lacks is refused, every time: the converter replaces such a
// character by its substitute byte (1A or 7F) and only says so through its
// error flag, so a converter that met one is replaced by a new one, made in
// its place (a moved converter reports nothing further: its library's error
// count is tied to where it was made).
class IsamCodePage
{
public:
    // name: as QStringEncoder knows it ("windows-1252", "IBM437").
    explicit IsamCodePage(const char *name);
    IsamCodePage(const IsamCodePage &) = delete;
    IsamCodePage &operator=(const IsamCodePage &) = delete;

    // The text in the code page; false with the first character the code page
    // lacks (a whole surrogate pair where it is one) in *missing.
    bool encode(QStringView text, QByteArray &out, QString *missing);

private:
    QByteArray m_name;
    std::optional<QStringEncoder> m_encoder;
};
