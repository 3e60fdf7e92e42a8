/*
 * Checks a link by its raw characters, then as a parsed URL, and hands it to the desktop only if
 * both pass.
 */
#include "controls/LinkOpener.h"

#include <QDesktopServices>
#include <QUrl>

bool isOpenableLink(const QString& target) {
    if (target.isEmpty() || target.size() > 2048) return false;
    for (const QChar c : target) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c == u'"' || c == u'\'' ||
            c == u'\\' || c == u'`' || c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") return false;
    return !url.host().isEmpty();
}

bool openLink(const QString& target) {
    if (!isOpenableLink(target)) return false;
    // Parsed in strict mode again, so the URL opened is read the same way as the one checked.
    return QDesktopServices::openUrl(QUrl(target, QUrl::StrictMode));
}
