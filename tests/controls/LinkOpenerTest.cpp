/*
 * Checks which link targets may be opened and that openLink acts on the same decision. The table
 * tests isOpenableLink alone; the last test registers a recorder as the desktop's URL handler, so
 * no browser starts and each URL that gets through can be counted.
 */
#include "controls/LinkOpener.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

struct LinkCase {
    const char* name;
    const char* target;
    bool openable;
};

class OpenableLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(OpenableLink, Decides) {
    EXPECT_EQ(isOpenableLink(QString::fromUtf8(GetParam().target)), GetParam().openable);
}

// A web scheme is not enough: the target also needs a host and must hold no blank, quote, newline
// or backslash, even at its very start.
INSTANTIATE_TEST_SUITE_P(Cases, OpenableLink, ::testing::Values(
    LinkCase{"http", "http://example.com", true},
    LinkCase{"https_with_query", "https://example.com/dl/v2.html?x=1#top", true},
    LinkCase{"scheme_upper_case", "HTTPS://EXAMPLE.COM/", true},
    LinkCase{"file", "file:///etc/passwd", false},
    LinkCase{"javascript", "javascript:alert(1)", false},
    LinkCase{"ftp", "ftp://example.com/f", false},
    LinkCase{"app_command", "APP:cmd", false},
    LinkCase{"relative", "index.html", false},
    LinkCase{"no_host", "http:///path", false},
    LinkCase{"blank_inside", "http://example.com/a b", false},
    LinkCase{"blank_before", " http://example.com", false},
    LinkCase{"double_quote", "http://example.com/\" & calc", false},
    LinkCase{"single_quote", "http://example.com/'", false},
    LinkCase{"quoted_whole", "\"http://example.com\"", false},
    LinkCase{"newline", "http://example.com/\nx", false},
    LinkCase{"backslash", "http://example.com\\..\\x", false},
    LinkCase{"empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// QDesktopServices calls the handler by slot name, so open must stay a slot and the class needs
// its meta-object.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

TEST(OpenLink, HandsOnlyCleanUrlsToTheDesktop) {
    UrlRecorder recorder;
    // The refused schemes are registered too, so a file or javascript link that slipped through
    // would land in the recorder and break the count.
    for (const char* scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    EXPECT_TRUE(openLink(QStringLiteral("https://example.com/new")));
    EXPECT_FALSE(openLink(QStringLiteral("file:///bin/sh")));
    EXPECT_FALSE(openLink(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(openLink(QStringLiteral("http://example.com/\"; rm -rf ~")));
    // The handlers are removed before the recorder goes out of scope. The checks above are EXPECT,
    // not ASSERT, so a failure cannot skip this step.
    for (const char* scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl(QStringLiteral("https://example.com/new")));
}

}  // namespace

#include "LinkOpenerTest.moc"
