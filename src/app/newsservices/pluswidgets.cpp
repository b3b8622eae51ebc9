#include "app/newsservices/pluswidgets.h"

#include "app/core/session.h"
#include "app/news/plusedition.h"
#include "app/newsservices/plusmemberdialog.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {
bool isPlusMember() { return Session::current().membershipCode() == 4; }
QFont segmentFont() { return FontTable::uiFont(13, 500); }
} // namespace

PlusTopFlashSegment::PlusTopFlashSegment(QWidget* parent) : QWidget(parent), m_text(PlusTopFlashMag::instance().text())
{
    setObjectName(QStringLiteral("plusTopFlashSegment"));
    setFixedHeight(28);
    setMaximumWidth(260);
}

bool PlusTopFlashSegment::isVisibleForUser() { return !isPlusMember() && !PlusTopFlashMag::instance().text().isEmpty(); }

QSize PlusTopFlashSegment::sizeHint() const
{
    return {std::min(260, QFontMetrics(segmentFont()).horizontalAdvance(m_text) + 24), 28};
}

void PlusTopFlashSegment::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(path, SkinMgr::pluslight());
    p.setPen(SkinMgr::onpluslight());
    p.setFont(segmentFont());
    p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(segmentFont()).elidedText(m_text, Qt::ElideRight, width() - 24));
}

PlusFilterButton::PlusFilterButton(QWidget* parent) : HoverWidget(parent)
{
    setObjectName(QStringLiteral("plusFilterButton"));
    setFixedSize(44, 24);
    setToolTip(QStringLiteral("PLUS筛选"));
    takeTaps([this] { tap(); });
}

QList<QString>& PlusFilterButton::calls()
{
    static QList<QString> c;
    return c;
}

void PlusFilterButton::tap()
{
    if (isPlusMember()) {
        calls() << QStringLiteral("panel");
    } else {
        calls() << QStringLiteral("dialog");
        PlusMemberDialog::show(this, QStringLiteral("PLUS筛选"));
    }
}

void PlusFilterButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.setPen(QPen(SkinMgr::onpluslight(), 1));
    p.fillPath(path, isHovered() ? SkinMgr::pluslight() : Qt::transparent);
    p.drawPath(path);
    p.setFont(FontTable::uiFont(11, 600));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("PLUS"));
}

} // namespace app
