/*
 * Checks which urls may reach the user's browser, first directly and then through the opener that
 * OpenWebViewMag calls for a search. QDesktopServices is pointed at a catcher, so no real browser
 * starts.
 */
#include "app/account/openwebviewmag.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

// Until the web windows exist, a hosted page goes to the user's browser; only web pages do.
TEST(BrowserOpener, OpensWebPagesOnlyAndSearchReachesTheBrowser)
{
    UrlCatcher catcher;
    // The refused schemes are caught too, so a page opened by mistake is counted rather than
    // launched.
    for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");

    const struct { const char* url; bool opens; } cases[] = {
        {"http://127.0.0.1:5000/search?keyword=%E9%BB%84%E9%87%91", true},
        {"https://example.org/a", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/x", false},
        {"", false},
        {"http://", false},
    };
    for (const auto& c : cases) {
        catcher.opened.clear();
        EXPECT_EQ(app::OpenWebViewMag::openInBrowser(QString::fromLatin1(c.url)), c.opens) << c.url;
        EXPECT_EQ(catcher.opened.size(), c.opens ? 1 : 0) << c.url;
    }

    // The search box's road: the mag hands the page to whatever opener start-up installed.
    app::OpenWebViewMag mag;
    mag.setMiniWindowOpener([](const QString&, const QString& url) { (void)app::OpenWebViewMag::openInBrowser(url); });
    catcher.opened.clear();
    mag.launchQuvioWebView(QStringLiteral("黄金"), QStringLiteral("http://127.0.0.1:5000/search?keyword=x"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first().path(), QStringLiteral("/search"));

    // Handlers are process-wide, while the catcher ends with this test.
    for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

#include "browseropener_test.moc"
