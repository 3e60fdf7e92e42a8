// The numeric edit of the law parameters page: digits (and, in real mode, one decimal point) only,
// from every insertion route. No range check. GUI thread only.
#pragma once
#include "widgets/FilteredLineEdit.h"

#include <cstdint>

class CInput : public FilteredLineEdit {
    Q_OBJECT
public:
    explicit CInput(QWidget* parent = nullptr);

    // Real mode: one decimal point is accepted. Off by default (whole numbers only).
    std::uint8_t m_bDecimal = 0;

    // True when the character `ch` typed now passes to the edit: digits, the control characters
    // 8, 9, 12, 13, 16 and 17, and "." in real mode while the text holds none.
    virtual bool FilterChar(QChar ch, int repeatCount, int flags);
    // Characters typed with Alt: the same filter.
    virtual bool FilterSysChar(QChar ch, int repeatCount, int flags);

    void setRealMode(bool real) { m_bDecimal = real ? 1 : 0; }
    bool realMode() const { return m_bDecimal != 0; }
    // Ranges kept for the page; the field itself checks neither.
    void setIntRange(std::int32_t min, std::int32_t max) { m_intMin = min; m_intMax = max; }
    void setRealRange(double min, double max) { m_realMin = min; m_realMax = max; }
    std::int32_t intMin() const { return m_intMin; }
    std::int32_t intMax() const { return m_intMax; }
    double realMin() const { return m_realMin; }
    double realMax() const { return m_realMax; }

protected:
    bool acceptsChar(QChar c, const QString& text) const override;
    bool blocksClipboardKeys() const override { return true; }

private:
    std::int32_t m_intMin = 0;
    std::int32_t m_intMax = 0;
    double m_realMin = 0.0;
    double m_realMax = 0.0;
};
