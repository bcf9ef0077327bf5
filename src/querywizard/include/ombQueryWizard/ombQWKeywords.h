#pragma once
#include <ombQueryWizard/ombQWKeyword.h>

#include <QList>

#include <memory>

// The keyword table: complete when made, slots 0 to 250 by code (228 to 250 empty).
class OMB_QUERYWIZARD_EXPORT ombQWKeywords
{
public:
    static constexpr int SlotCount = 251;
    ombQWKeywords();
    // The keyword in a slot, or nothing for an empty or missing slot.
    std::shared_ptr<ombQWKeyword> slot(int code) const
    {
        return code >= 0 && code < m_slots.size() ? m_slots[code] : nullptr;
    }

private:
    void AddKeyword(const QString &printName, ombQWOperatorTypeEnum flag, sqlKeywords code, int precedence);

    QList<std::shared_ptr<ombQWKeyword>> m_slots;
};
