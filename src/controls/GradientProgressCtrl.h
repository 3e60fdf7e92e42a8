// Progress bar whose filled part is a grey colour gradient drawn in bands. GUI thread.
#pragma once
#include <QProgressBar>
#include <cstdint>

class CGradientProgressCtrl : public QProgressBar {
    Q_OBJECT
public:
    explicit CGradientProgressCtrl(QWidget* parent = nullptr);

    // Stores both bounds and moves the position to the lower one.
    void SetRange(int lower, int upper);
    void SetPos(int position);

    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nStep = 10;
    int m_nPosition = 0;
    std::uint32_t m_crStart = 0xE4E4E4;  // COLORREF at the left end
    std::uint32_t m_crEnd = 0x646464;    // COLORREF at the right end
    std::uint32_t m_crBackground;        // unfilled part; the button face

protected:
    void paintEvent(QPaintEvent* event) override;
};
