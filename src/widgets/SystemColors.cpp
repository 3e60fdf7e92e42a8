#include "widgets/SystemColors.h"

#include <array>

namespace controls {

ColorRef GetSysColor(int index) {
    static constexpr std::array<ColorRef, 31> kScheme = {
        rgb(200, 200, 200),  // scrollbar
        rgb(0, 0, 0),        // desktop
        rgb(153, 180, 209),  // active caption
        rgb(191, 205, 219),  // inactive caption
        rgb(240, 240, 240),  // menu
        rgb(255, 255, 255),  // window
        rgb(100, 100, 100),  // window frame
        rgb(0, 0, 0),        // menu text
        rgb(0, 0, 0),        // window text
        rgb(0, 0, 0),        // caption text
        rgb(180, 180, 180),  // active border
        rgb(244, 247, 252),  // inactive border
        rgb(171, 171, 171),  // application workspace
        rgb(51, 153, 255),   // highlight
        rgb(255, 255, 255),  // highlight text
        rgb(240, 240, 240),  // button face
        rgb(160, 160, 160),  // button shadow
        rgb(109, 109, 109),  // grey text
        rgb(0, 0, 0),        // button text
        rgb(67, 78, 84),     // inactive caption text
        rgb(255, 255, 255),  // button highlight
        rgb(105, 105, 105),  // 3D dark shadow
        rgb(227, 227, 227),  // 3D light
        rgb(0, 0, 0),        // info text
        rgb(255, 255, 225),  // info background
        rgb(0, 0, 0),        // (unused index 25)
        rgb(0, 102, 204),    // hot light
        rgb(185, 209, 234),  // gradient active caption
        rgb(215, 228, 242),  // gradient inactive caption
        rgb(51, 153, 255),   // menu highlight
        rgb(240, 240, 240),  // menu bar
    };
    if (index < 0 || index >= static_cast<int>(kScheme.size())) {
        return 0;
    }
    return kScheme[static_cast<std::size_t>(index)];
}

QPalette systemPalette() {
    auto c = [](int index) { return fromColorRef(GetSysColor(index)); };
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c(kColorBtnFace));
        p.setColor(group, QPalette::WindowText, c(kColorWindowText));
        p.setColor(group, QPalette::Base, c(kColorWindow));
        p.setColor(group, QPalette::AlternateBase, c(kColorBtnFace));
        p.setColor(group, QPalette::Text, c(kColorWindowText));
        p.setColor(group, QPalette::Button, c(kColorBtnFace));
        p.setColor(group, QPalette::ButtonText, c(kColorBtnText));
        p.setColor(group, QPalette::Light, c(kColorBtnHighlight));
        p.setColor(group, QPalette::Midlight, c(kColor3dLight));
        p.setColor(group, QPalette::Mid, c(kColorBtnShadow));
        p.setColor(group, QPalette::Dark, c(kColorBtnShadow));
        p.setColor(group, QPalette::Shadow, c(kColor3dDkShadow));
        p.setColor(group, QPalette::Highlight, c(kColorHighlight));
        p.setColor(group, QPalette::HighlightedText, c(kColorHighlightText));
        p.setColor(group, QPalette::ToolTipBase, c(kColorInfoBk));
        p.setColor(group, QPalette::ToolTipText, c(kColorInfoText));
        p.setColor(group, QPalette::Link, c(kColorHotLight));
        p.setColor(group, QPalette::PlaceholderText, c(kColorGrayText));
    }
    // Disabled controls: grey text on the button face, as Windows draws them.
    p.setColor(QPalette::Disabled, QPalette::WindowText, c(kColorGrayText));
    p.setColor(QPalette::Disabled, QPalette::Text, c(kColorGrayText));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c(kColorGrayText));
    p.setColor(QPalette::Disabled, QPalette::Base, c(kColorBtnFace));
    return p;
}

}  // namespace controls
