// The program's group box: an etched frame in chosen line colours with its caption left, right
// or centred. As a Windows group box is, it is a decoration beside its controls, not their
// parent: it stays behind its siblings, takes no mouse input, and greying it greys only its own
// frame and caption. GUI thread only.
#pragma once
#include "widgets/ColorRef.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>

class CSxGroupBox : public QWidget {
    Q_OBJECT
public:
    explicit CSxGroupBox(QWidget* parent = nullptr);

    static constexpr int kAlignLeft = 256;
    static constexpr int kAlignRight = 512;
    static constexpr int kAlignCenter = 768;

    // The pre-subclass hook: caption from `windowText`, alignment from the button style
    // (BS_RIGHT, BS_CENTER), no caption with the extended style bits 0x40 or 0x80, the frame from
    // the widget's rectangle enlarged by the frames of the extended style.
    void PreSubclassWindow(const QString& windowText, std::uint32_t style, std::uint32_t exStyle);

    // A colour of 0 restores the default; with redraw, repaints.
    void SetLineColors(controls::ColorRef dark, controls::ColorRef light, bool redraw);
    void SetText(const QString& text, bool redraw);
    void SetTextColors(controls::ColorRef text, controls::ColorRef background, bool redraw);
    // 256, 512 and 768 are taken; any other value gives 256.
    void SetAlignment(int alignment);

    controls::ColorRef m_crLineDark;
    controls::ColorRef m_crLineLight;
    controls::ColorRef m_crLineDarkDefault;
    controls::ColorRef m_crLineLightDefault;
    std::uint8_t m_bNoCaption = 0;
    std::int32_t m_nLineWidth = 1;
    std::int32_t m_nBkMode = 1;  // 1 transparent caption background
    controls::ColorRef m_crText = 0;
    controls::ColorRef m_crTextBk = 0;
    QFont m_pFont;
    QString m_strCaption;
    std::int32_t m_nAlignment = kAlignLeft;
    std::int32_t m_nCaptionInset = 8;
    std::int32_t m_nCaptionRaise = 0;
    QRect m_rcFrame;

    // The frame rectangle for a client rectangle and extended style. Pure.
    static QRect frameRect(const QRect& client, std::uint32_t exStyle);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    std::uint32_t m_exStyle = 0;
};
