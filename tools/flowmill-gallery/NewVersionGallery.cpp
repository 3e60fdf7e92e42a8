// Gallery pictures of the new-version notice (a clean download link, and a link shown as plain
// text) and of help's waiting window.
#include "Gallery.h"

#include "services/HelpService.h"
#include "services/NewVersionUI.h"

#include <QDialog>

namespace {

void shootNotice(gallery::Shooter& s, const QString& link, const QString& state) {
    CNewVersionUI probe;
    QWidget& stage = s.stage(probe.width(), probe.height());
    auto* notice = new CNewVersionUI(&stage);
    notice->setWindowFlags(Qt::Widget);
    notice->setHtmlText(NewVersionLinkHtml(link, QStringLiteral("New Flowmill Voridazo edition link")));
    notice->move(0, 0);
    notice->show();  // its showing initialises it
    s.shot(state);
}

void renderNewVersion(gallery::Shooter& s) {
    shootNotice(s, QStringLiteral("https://www.orvane.example/download/flowmill-9.0.0"), QStringLiteral("notice"));
    shootNotice(s, QStringLiteral("javascript:alert(\"<x>\")"), QStringLiteral("plain-link"));
}

void renderHelpWait(gallery::Shooter& s) {
    QDialog* probe = makeHelpWaitWindow();
    const QSize size = probe->size();
    probe->deleteLater();
    QWidget& stage = s.stage(size.width(), size.height());
    QDialog* wait = makeHelpWaitWindow(&stage);
    wait->setWindowFlags(Qt::Widget);
    wait->move(0, 0);
    wait->show();
    s.shot(QStringLiteral("normal"));
}

const bool kNewVersion = gallery::registerControl("newversionui", renderNewVersion);
const bool kHelpWait = gallery::registerControl("helpwait", renderHelpWait);

}  // namespace
