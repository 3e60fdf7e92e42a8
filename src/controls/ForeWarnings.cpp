/*
 * Builds a fixed-size dialog of static texts and titled frames from two constant tables, with one
 * OK button that closes it. The constructor sets the font, derives the dialog-unit scale from it,
 * then walks the group table and the text table, creating, placing and colouring one widget per
 * row. Text colour depends on the control id alone, so changing a row's id can change its colour.
 * The widgets are children of the dialog, which deletes them.
 */
#include "controls/ForeWarnings.h"

#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"
#include "widgets/PlainGroupBox.h"
#include "widgets/SystemColors.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// A text with a thin border in the window-frame colour, whatever the text's own colour.
class BorderedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The base class draws the text first, so the frame lies on top of it. A one-pixel outline
    // from drawRect reaches one pixel beyond the given width and height, hence the -1: a 100 by 20
    // label passes 99 by 19, and the right and bottom lines fall on its last column and row.
    void paintEvent(QPaintEvent* e) override {
        QLabel::paintEvent(e);
        QPainter p(this);
        p.setPen(controls::fromColorRef(controls::GetSysColor(controls::kColorWindowFrame)));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Chooses the widget class and the alignment. The two group kinds differ only in title alignment;
// of the text kinds only Text is left-aligned, so BorderedText is centred too.
enum class Kind { Text, CentredText, BorderedText, Group, RightGroup };

struct Item {
    int id;  // -1: static without id
    Kind kind;
    int left, top, width, height;  // dialog units
    const char* text;
};

// Outer frames come before the ones inside them, because later siblings are stacked on top: 1715
// precedes 1721, which precedes 1726 and 1727. Positions count from the dialog's corner even for a
// nested frame, since every widget is a direct child of the dialog.
constexpr Item kGroups[] = {
    {1714, Kind::Group, 7, 30, 496, 33, " Inter Packet Delay Remark "},
    {1736, Kind::Group, 6, 65, 496, 33, " Echoer Mode Remark "},
    {1715, Kind::Group, 7, 102, 496, 221, " UDP Connection Remarks "},
    {1721, Kind::Group, 16, 143, 481, 70,
     "Packets Lost - Winsock2 does not transmit all received pakets to Flowmill V2 Receiver"},
    {1726, Kind::Group, 25, 153, 174, 38, "Flowmill V2 / PC #1"},
    {1727, Kind::RightGroup, 298, 153, 180, 38, "Flowmill V2 / PC #2"},
    {1724, Kind::Group, 16, 217, 480, 41,
     "UDP Connections Distribution - some connections could be favored"},
    {1725, Kind::Group, 16, 263, 480, 24, "UDP Total Throughput"},
};

// Rows with id -1 get no control id and keep the default text colour. Texts wrap by word inside
// the given width, but the height does not grow with them, so a longer text needs a taller row.
constexpr Item kTexts[] = {
    {1718, Kind::BorderedText, 7, 7, 496, 18,
     "Flowmill V2 uses Microsoft Winsock 2 interface to generate and receive data. As a "
     "consequence, Flowmill V2 behavior depends on:\nthe operating system working mode (version "
     "of Windows and service pack), its TCP/IP stack and the Winsock 2 API"},
    {1716, Kind::Text, 12, 40, 484, 8,
     "To define values for the inter packet delay, you must consider the timer resolution of the "
     "operating system and the global CPU load."},
    {1717, Kind::Text, 12, 50, 484, 8,
     "The timer resolution of Flowmill V2 is 1 ms. Flowmill V2 operates in a best effort mode to "
     "provide the inter packet delay requested by the user."},
    {1735, Kind::Text, 12, 76, 484, 17,
     "When the Receiver is configured in Echoer mode (Echoer, Echoer/File or Generator), it is "
     "recommanded to use the most powerful PC of the test bed as Receiver (more CPU is required "
     "to send data back)."},
    {1719, Kind::Text, 13, 113, 240, 26,
     "When several UDP connections are running and according to the traffic level and to the "
     "system load, Flowmill V2 could behave particularly due to TCP/IP stack limits and working "
     "modes. "},
    {1720, Kind::Text, 262, 113, 235, 26,
     "Current release of the Winsock2 API doesn't provide any system limit information to "
     "applications such as Flowmill V2. So, the following situations may occur:"},
    {-1, Kind::Text, 216, 160, 78, 8, "------------------------->>>>>"},
    {-1, Kind::Text, 311, 163, 70, 10, "received packets = M"},
    {-1, Kind::Text, 134, 164, 56, 10, "sent packets = N"},
    {1729, Kind::CentredText, 390, 168, 86, 8, "RECEIVER (echoer mode)"},
    {1728, Kind::CentredText, 31, 170, 42, 8, "SENDER"},
    {1722, Kind::Text, 229, 170, 58, 8, "UDP connection"},
    {-1, Kind::Text, 310, 176, 84, 10, "sent packets (echoed) = P"},
    {-1, Kind::Text, 92, 178, 95, 10, "received packets (echoed) = Q"},
    {-1, Kind::Text, 215, 181, 79, 8, "<<<<<-------------------------"},
    {1723, Kind::Text, 143, 196, 219, 9,
     "The following situation may occur: N > or = M ; M = P ;  Q < or =  P"},
    {1730, Kind::Text, 20, 229, 470, 8,
     "When several UDP connections are running together, the TCP/IP stack could favor some "
     "connections."},
    {1731, Kind::Text, 20, 238, 470, 16,
     "It has been noticed that the echoed connections are favored. When the Receiver working in "
     "Absorber mode, the connections throughput may decrease to 0 for an undetermined duration."},
    {1732, Kind::Text, 20, 273, 470, 9,
     "The total sending throughput could indicate a higher value than the face value of the "
     "physical link throughput."},
    {1733, Kind::Text, 12, 292, 484, 8,
     "When these situations occur, they can be limited by regulating connections throughput "
     "according to the face value of the physical link throughput. "},
    {1737, Kind::Text, 12, 301, 484, 8,
     "To regulate throughput, you can reduce the packet sizes or increase the inter packet delay "
     "for the connections."},
    {1734, Kind::Text, 12, 310, 484, 9,
     "An other way to curb these limits is to configure the buffer size in the \"Configuration/"
     "General Parameters\" menu or to tune the Microsoft TCP/IP stack."},
};

// Works on a copy of the widget's palette, so the other roles keep their values; WindowText is the
// role QLabel draws its text with.
void colour(QWidget& w, int id) {
    const auto c = foreWarningsTextColor(id);
    if (!c) return;
    QPalette pal = w.palette();
    pal.setColor(QPalette::WindowText, controls::fromColorRef(*c));
    w.setPalette(pal);
}

}  // namespace

// The range test has to come before the switch, whose default would otherwise give dark blue to
// the -1 rows too. Inside the range, ids not listed get dark blue: 1729 yields (0, 0, 128), while
// 1721 yields (128, 64, 64) and 1738 nothing.
std::optional<controls::ColorRef> foreWarningsTextColor(int id) {
    if (id < 1714 || id > 1737) return std::nullopt;
    switch (id) {
    case 1714: case 1715: case 1736: return controls::rgb(255, 0, 0);
    case 1721: case 1724: case 1725: return controls::rgb(128, 64, 64);
    default: return controls::rgb(0, 0, 128);
    }
}

CForeWarnings::CForeWarnings(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("154"));
    setWindowTitle(QStringLiteral("Flowmill V2 - Forewarnings"));
    setFont(controls::designFont(QStringLiteral("Arial"), 9));
    // Made only after setFont, since the scale comes from the font; with another font every size
    // and position below would change.
    const controls::DialogUnits du(font());
    setFixedSize(du.x(510), du.y(351));

    // Groups are created before the texts, so the labels stack above the frames that surround
    // them.
    for (const Item& g : kGroups) {
        auto* box = new controls::PlainGroupBox(QString::fromLatin1(g.text), this);
        if (g.kind == Kind::RightGroup) box->setAlignment(Qt::AlignRight);
        du.place(*box, g.left, g.top, g.width, g.height);
        controls::setCtrlId(*box, g.id);
        colour(*box, g.id);
    }
    for (const Item& t : kTexts) {
        QLabel* label = t.kind == Kind::BorderedText ? new BorderedLabel(QString::fromLatin1(t.text), this)
                                                     : new QLabel(QString::fromLatin1(t.text), this);
        label->setWordWrap(true);
        label->setAlignment((t.kind == Kind::Text ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignTop);
        du.place(*label, t.left, t.top, t.width, t.height);
        if (t.id > 0) controls::setCtrlId(*label, t.id);
        colour(*label, t.id);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    du.place(*ok, 229, 330, 50, 14);
    controls::setCtrlId(*ok, controls::kIdOk);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
