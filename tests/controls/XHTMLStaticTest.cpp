/*
 * Drives the label widget through painting and simulated mouse input, and the layout routine
 * beneath it directly through renderXHtml. The widget tests set markup, render with grab() or a
 * pixel count, and only then read link rectangles, since those follow from a layout. The layout
 * tests parse the markup, pass the runs to renderXHtml with or without a painter, and judge the
 * returned bottom and links or the pixels drawn. Expected positions are derived from font metrics
 * or given tolerances, so they don't hang on exact glyph shapes.
 */
#include "controls/XHTMLStatic.h"
#include "controls/XHtmlRenderer.h"

#include "widgets/DesignFonts.h"
#include "widgets/SystemColors.h"

#include "ControlsFixture.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QPainter>
#include <QUrl>
#include <random>

namespace {

// Receives URLs that Qt would otherwise hand to the desktop. QDesktopServices finds the slot by
// its name, so the class needs Q_OBJECT, and the .moc include at the end of the file supplies its
// generated code.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

class XHtmlStatic : public fmtest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // From here on, opening a URL with one of these schemes appends it to m_sink instead of
        // starting a program.
        for (const char* s : kSchemes) QDesktopServices::setUrlHandler(s, &m_sink, "open");
    }
    void TearDown() override {
        // The handlers are global and point at m_sink, which dies with the fixture, so they must
        // be removed for each test.
        for (const char* s : kSchemes) QDesktopServices::unsetUrlHandler(s);
        ControlsTest::TearDown();
    }
    // "file" is caught as well, so that a file link opened by a click would show up in the count.
    static constexpr const char* kSchemes[] = {"http", "https", "file"};
    UrlSink m_sink;
};

TEST_F(XHtmlStatic, DrawsNamedFontColourOnItsBackground) {
    CXHTMLStatic label;
    label.resize(200, 40);
    label.SetBkColor(QStringLiteral("White"));
    label.SetWindowText(QStringLiteral("<B><FONT COLOR=\"Red\">WWWW</FONT></B> plain"));
    EXPECT_GT(countPixels(label, controls::kRed), 10);
    // The label has 200 * 40 = 8000 pixels, so more than 4000 must be white.
    EXPECT_GT(countPixels(label, controls::kWhite), 200 * 40 / 2);
    EXPECT_EQ(pixelAt(label, {199, 39}), controls::kWhite);
}

TEST_F(XHtmlStatic, ClickOpensOnlyCleanWebLinks) {
    CXHTMLStatic label;
    label.resize(300, 60);
    label.SetWindowText(QStringLiteral(
        "<A HREF=\"https://example.com/v\">web</A> <A HREF=\"APP:cmd\">app</A> "
        "<A HREF=\"file:///bin/sh\">file</A>"));
    // Renders the widget once, so that the link rectangles used for the clicks come from a
    // finished layout.
    label.grab();
    ASSERT_EQ(label.links().size(), 3);
    for (const XHtmlLink& l : label.links())
        QTest::mouseClick(&label, Qt::LeftButton, {}, l.rect.center());
    // All three links are found and clicked, but just the https one may arrive here.
    ASSERT_EQ(m_sink.opened.size(), 1);
    EXPECT_EQ(m_sink.opened[0], QUrl(QStringLiteral("https://example.com/v")));
}

TEST_F(XHtmlStatic, HandCursorOnlyOverLinks) {
    CXHTMLStatic label;
    label.resize(300, 40);
    label.SetWindowText(QStringLiteral("<A HREF=\"http://a.example\">link</A>"));
    ASSERT_TRUE(showActive(label));
    label.grab();
    ASSERT_EQ(label.links().size(), 1);
    QTest::mouseMove(&label, label.links()[0].rect.center());
    EXPECT_TRUE(label.overLink());
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    // This point is near the lower right corner, well away from the short link at the start of the
    // text.
    QTest::mouseMove(&label, {290, 35});
    EXPECT_FALSE(label.overLink());
}

TEST_F(XHtmlStatic, LaysOutAgainOnResize) {
    CXHTMLStatic label;
    label.resize(400, 100);
    label.SetWindowText(QStringLiteral("one two three four five <A HREF=\"http://a.b\">end</A>"));
    label.grab();
    ASSERT_EQ(label.links().size(), 1);
    const int wideTop = label.links()[0].rect.top();
    label.resize(60, 100);
    label.grab();
    ASSERT_EQ(label.links().size(), 1);
    // At 400 pixels the text has room to run on; at 60 it must wrap, which pushes the last word,
    // the link, further down.
    EXPECT_GT(label.links()[0].rect.top(), wideTop);
}

TEST_F(XHtmlStatic, TransparentShowsWhatLiesBehind) {
    QWidget parent;
    parent.resize(200, 40);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, controls::fromColorRef(controls::kGreen));
    parent.setPalette(pal);
    // The parent owns the label and deletes it when it goes out of scope.
    auto* label = new CXHTMLStatic(&parent);
    label->setGeometry(0, 0, 200, 40);
    label->setTransparent(true);
    label->SetWindowText(QStringLiteral("<FONT COLOR=\"Red\">x</FONT>"));
    // More than 7200 of the 8000 pixels must be the parent's green, which leaves room for the
    // small red letter. One pixel of the window colour would mean the label had painted a
    // background of its own.
    EXPECT_GT(countPixels(parent, controls::kGreen), 200 * 40 * 9 / 10);
    EXPECT_EQ(countPixels(parent, controls::GetSysColor(controls::kColorWindow)), 0);
}

// Lines laid for `html` in an area `width` pixels wide.
int linesFor(const QString& html, int width) {
    QFont f = controls::designFont(QStringLiteral("Arial"), 9);
    // With a null painter the text is measured without being drawn.
    const auto r = renderXHtml(nullptr, parseXHtml(html, 0, 0xFFFFFF), QRect(0, 0, width, 500), f,
                               false);
    return r.bottom / QFontMetrics(f).height();
}

TEST(XHtmlLayout, LongWordStandsOnItsOwnLine) {
    // The long word is wider than 80 pixels, so it gets a line to itself and the short words on
    // either side take one each.
    EXPECT_EQ(linesFor(QStringLiteral("ab WWWWWWWWWWWWWWWWWWWW cd"), 80), 3);
    EXPECT_EQ(linesFor(QStringLiteral("ab cd"), 80), 1);
    EXPECT_EQ(linesFor(QStringLiteral("a<BR>b<BR>c"), 200), 3);
    // Non-breaking spaces offer no place to wrap, so the text stays on one line although it is
    // wider than 30 pixels.
    EXPECT_EQ(linesFor(QStringLiteral("a&nbsp;b&nbsp;c&nbsp;d&nbsp;e&nbsp;f&nbsp;g&nbsp;h"), 30), 1);
}

TEST(XHtmlLayout, TextBelowTheBottomIsNotDrawn) {
    QFont f = controls::designFont(QStringLiteral("Arial"), 9);
    const int lh = QFontMetrics(f).height();
    QImage img(100, lh * 3, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The area ends halfway down the second line while the image is three lines high, so the scan
    // below catches the overhang of line two as well as line three.
    renderXHtml(&p, parseXHtml(QStringLiteral("WWW<BR>WWW<BR>WWW"), 0, 0xFFFFFF),
                QRect(0, 0, 100, lh + lh / 2), f, true);
    p.end();
    int darkBelow = 0;
    for (int y = lh + lh / 2; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) darkBelow += qGray(img.pixel(x, y)) < 128;
    EXPECT_EQ(darkBelow, 0);
}

// Dark pixels of `html` drawn in a 120 x 60 image with the area's top at `top`, and the rows
// they span.
struct Ink {
    int pixels = 0;
    // -1 means that no dark pixel was found.
    int first = -1, last = -1;
};
Ink inkOf(const QString& html, int top) {
    const QFont f = controls::designFont(QStringLiteral("Arial"), 9);
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    renderXHtml(&p, parseXHtml(html, 0, 0xFFFFFF), QRect(0, top, 120, 60 - top), f, true);
    p.end();
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160) {
                ++ink.pixels;
                // Rows are scanned from the top, so the first hit fixes the upper edge and each
                // later hit moves the lower one.
                if (ink.first < 0) ink.first = y;
                ink.last = y;
            }
    return ink;
}

TEST(XHtmlLayout, RaisedAndLoweredRunsKeepTheirRoom) {
    // A superscript on the first line is drawn whole: as many pixels as well below the top.
    const QString raised = QStringLiteral("m<SUP>2</SUP>");
    // Ink cut off at the image's upper edge would make the count at top 0 smaller than the count
    // at top 20.
    EXPECT_EQ(inkOf(raised, 0).pixels, inkOf(raised, 20).pixels);
    EXPECT_GE(inkOf(raised, 0).first, 0);
    // A rule after a subscript lies below the subscript's lowest pixel.
    const Ink text = inkOf(QStringLiteral("H<SUB>2</SUB>O"), 0);
    const Ink ruled = inkOf(QStringLiteral("H<SUB>2</SUB>O<HR SIZE=2>"), 0);
    // The rule is two pixels thick and lowest in the image, so last - 1 is its upper row.
    EXPECT_GT(ruled.last - 1, text.last);
}

TEST(XHtmlLayout, CentredRunSitsInTheMiddle) {
    const QFont f = controls::designFont(QStringLiteral("Arial"), 9);
    const auto r = renderXHtml(
        nullptr, parseXHtml(QStringLiteral("<CENTER><A HREF=\"http://a.b\">go</A></CENTER>"), 0, 0),
        QRect(0, 0, 200, 50), f, false);
    ASSERT_EQ(r.links.size(), 1);
    // The middle of a 200 pixel area is 100; three pixels are allowed for rounding.
    EXPECT_NEAR(r.links[0].rect.center().x(), 100, 3);
}

TEST(XHtmlLayout, RandomTextsLayOutInBoundedTime) {
    const QFont f = controls::designFont(QStringLiteral("Arial"), 9);
    const QStringList pieces{"<B>", "<BR>", "<HR SIZE=4>", "<CENTER>", "<SUB>", "<SUP>", " ",
                             "\n", "word ", "WWWWWWWWWWWWWWWW", "&nbsp;", "<FONT SIZE=\"+60\">",
                             "</FONT>", "<A HREF=\"http://a.b\">", "x"};
    QImage img(50, 40, QImage::Format_RGB32);
    // The fixed seed gives the same 300 texts on each run, so a failure can be repeated. A layout
    // that stopped advancing would show as a loop that doesn't end.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        QString html;
        for (int i = 0, n = static_cast<int>(rng() % 20); i < n; ++i)
            html += pieces[static_cast<qsizetype>(rng() % pieces.size())];
        QPainter p(&img);
        const auto r = renderXHtml(&p, parseXHtml(html, 0, 0xFFFFFF), img.rect(), f, false);
        for (const XHtmlLink& l : r.links) EXPECT_FALSE(l.target.isEmpty());
    }
}

}  // namespace

#include "XHTMLStaticTest.moc"
