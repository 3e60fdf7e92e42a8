// Gallery pictures of the HTML-subset label.
#include "Gallery.h"

#include "widgets/ColorRef.h"
#include "widgets/DesignFonts.h"
#include "controls/XHTMLStatic.h"

namespace {

// The stage is 20 larger than the label in both directions, which leaves a margin of 10 on each
// side: a 320 by 70 label gets a 340 by 90 stage. The returned label belongs to the stage.
CXHTMLStatic& label(gallery::Shooter& s, int w, int h, const char* html) {
    QWidget& stage = s.stage(w + 20, h + 20);
    auto* l = new CXHTMLStatic(&stage);
    l->setFont(controls::designFont(QStringLiteral("Arial"), 9));
    l->setGeometry(10, 10, w, h);
    l->show();
    l->SetWindowText(QString::fromUtf8(html));
    return *l;
}

void renderXHtmlStatic(gallery::Shooter& s) {
    label(s, 320, 70,
          "The mean value is <b>1500</b> bytes.<br><FONT COLOR=\"OrangeRed\">The minimum must "
          "stay below the maximum.</FONT><br><FONT COLOR=\"Navy\">Range: <b>64</b> to "
          "<b>65535</b></FONT>");
    s.shot(QStringLiteral("law-warning"));
    // Upper-case tags, a relative font size and a link nested in underlining are combined here,
    // where the first text has mixed case and named colours.
    label(s, 320, 70,
          "<CENTER>A new version of Flowmill V2 is available.<BR><FONT SIZE=\"+2\"><U>"
          "<A HREF=\"https://example.com/flowmill\">Download Flowmill V2.7</A></U></FONT>"
          "</CENTER>");
    s.shot(QStringLiteral("version-notice"));
    label(s, 320, 90,
          "<B>Bold</B> <I>italic</I> <U>under</U> <STRIKE>strike</STRIKE> H<SUB>2</SUB>O "
          "m<SUP>2</SUP> <BIG>big</BIG> <SMALL>small</SMALL><HR SIZE=2><CODE>code 0x1F</CODE> "
          "&lt;tag&gt; &copy; &euro; &plusmn;&micro; <FONT BGCOLOR=\"Yellow\">marked</FONT>");
    s.shot(QStringLiteral("tags"));
    // The width of 110 forces wrapping, the long word has no place to break, and the text is
    // longer than the height of 90 can hold.
    label(s, 110, 90,
          "Words wrap at the right edge; averyveryverylongwordstandsalone and the rest follows "
          "below until the bottom of the control cuts it off");
    s.shot(QStringLiteral("narrow"));
    CXHTMLStatic& t = label(s, 200, 30, "<FONT COLOR=\"White\"><B>Transparent</B> label</FONT>");
    // A transparent label shows what lies behind it, so the colour goes on the stage and not on
    // the label. The palette is a copy and has to be set back to take effect.
    QPalette pal = t.parentWidget()->palette();
    pal.setColor(QPalette::Window, controls::fromColorRef(0xA08000));
    t.parentWidget()->setPalette(pal);
    t.setTransparent(true);
    s.shot(QStringLiteral("transparent"));
}

// Registers the renderer during static initialisation; the constant itself is not read.
const bool kXHtmlStatic = gallery::registerControl("xhtmlstatic", renderXHtmlStatic);

}  // namespace
