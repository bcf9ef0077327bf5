#include <ombDB2Parser/Token.h>

#include "NodeArena.h"

#include <ombDB2Parser/Reduction.h>

#include <cstddef>
#include <cstring>

namespace ombparser {

Token::Token()
    : m_text(nullptr)
{
}

Token::~Token()
{
    ClearData();
}

void Token::ClearData()
{
    switch (m_kind) {
    case DataKind::Text:
        if (m_text)
            NodeArena::ReleaseAt(m_text);
        break;
    case DataKind::Reduction:
        m_reduction.~shared_ptr();
        break;
    case DataKind::Other:
        delete m_other;
        break;
    case DataKind::None:
        break;
    }
    m_kind = DataKind::None;
    m_text = nullptr;
}

void Token::SetText(std::u16string_view text)
{
    NodeArena *arena = NodeArena::Current();
    if (!arena && !text.empty()) {
        SetData(std::u16string(text));
        return;
    }
    ClearData();
    m_kind = DataKind::Text;
    if (text.empty())
        return;
    const std::size_t bytes = offsetof(TextBlock, chars) + sizeof(char16_t) * text.size();
    auto *block = static_cast<TextBlock *>(arena->Allocate(bytes, alignof(TextBlock)));
    block->length = static_cast<uint32_t>(text.size());
    std::memcpy(block->chars, text.data(), sizeof(char16_t) * text.size());
    m_text = block;
}

void Token::SetReduction(std::shared_ptr<Reduction> reduction)
{
    ClearData();
    new (&m_reduction) std::shared_ptr<Reduction>(std::move(reduction));
    m_kind = DataKind::Reduction;
}

std::shared_ptr<Reduction> *Token::ReductionSlot()
{
    return m_kind == DataKind::Reduction ? &m_reduction : nullptr;
}

void Token::SetData(std::any data)
{
    ClearData();
    if (!data.has_value())
        return;
    m_other = new std::any(std::move(data));
    m_kind = DataKind::Other;
}

std::any Token::Data() const
{
    switch (m_kind) {
    case DataKind::Text:
        return DataText();
    case DataKind::Reduction:
        return m_reduction;
    case DataKind::Other:
        return *m_other;
    case DataKind::None:
        break;
    }
    return {};
}

SymbolTypeConstants Token::Kind() const
{
    return m_parentSymbol ? m_parentSymbol->Kind() : SymbolTypeError;
}

std::u16string Token::Name() const
{
    return m_parentSymbol ? m_parentSymbol->Name() : std::u16string();
}

int16_t Token::TableIndex() const
{
    return m_parentSymbol ? m_parentSymbol->TableIndex() : int16_t(-1);
}

std::u16string Token::Text() const
{
    return m_parentSymbol ? m_parentSymbol->Text() : std::u16string();
}

std::u16string Token::DataText() const
{
    if (m_kind == DataKind::Text)
        return m_text ? std::u16string(m_text->chars, m_text->length) : std::u16string();
    if (m_kind == DataKind::Other)
        if (const auto *text = std::any_cast<std::u16string>(m_other))
            return *text;
    return {};
}

std::shared_ptr<Reduction> Token::DataReduction() const
{
    if (m_kind == DataKind::Reduction)
        return m_reduction;
    if (m_kind == DataKind::Other)
        if (const auto *red = std::any_cast<std::shared_ptr<Reduction>>(m_other))
            return *red;
    return nullptr;
}

} // namespace ombparser
