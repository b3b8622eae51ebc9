#include "app/quotes/quotationhome.h"

#include "app/quotes/quotationtabmag.h"
#include "app/quotes/quotesevents.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>

namespace app {
namespace {

QLabel* barText(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(14, 600));
    return l;
}

void tint(QLabel* label, const QColor& c)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, c);
    label->setPalette(pal);
}

} // namespace

QuotationHome::QuotationHome(QWidget* parent)
    : PlaceholderPage(QStringLiteral("行情"), parent)
{
}

QuotationBarView::QuotationBarView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QuotationBarView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_title = barText(QString::fromUtf8(kTitle), this);
    row->addWidget(m_title);

    auto* backContent = new QWidget;
    auto* bl = new QHBoxLayout(backContent);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    auto* arrow = new QLabel(backContent);
    arrow->setFixedSize(24, 24);
    // The down arrow turned a quarter clockwise points left.
    arrow->setPixmap(QIcon(QStringLiteral(":/assets/svg/svg_down_arrow.svg")).pixmap(24, 24).transformed(QTransform().rotate(90)));
    bl->addWidget(arrow);
    bl->addWidget(barText(QString::fromUtf8(kTitle), backContent));
    HoverLightContainer::Options ho;
    ho.height = 24;
    ho.padding = {};
    ho.normalColor = Qt::transparent;
    ho.hoverColor = Qt::transparent;
    ho.onTap = [this] { back(); };
    m_back = new HoverLightContainer(backContent, ho, this);
    row->addWidget(m_back);
    m_trailing = barText(QString(), this);
    row->addWidget(m_trailing);
    row->addStretch(1);

    QPointer<QuotationBarView> self(this);
    corekit::EventBusManager::on<QuotationTabChangedEvent>(m_state, [self](const QuotationTabChangedEvent& e) {
        if (!self)
            return;
        self->m_tab = e.tab;
        self->refresh();
    });
    corekit::EventBusManager::on<QuotationWindowEvent>(m_state, [self](const QuotationWindowEvent& e) {
        if (!self)
            return;
        self->m_chartHostShown = e.action == QStringLiteral("showChartHost");
        self->refresh();
    });
    SkinMgr::follow(this, [this] { refresh(); });
}

QString QuotationBarView::trailingText() const
{
    const QString sep = QString::fromUtf8(kSeparator);
    if (m_chartHostShown)
        return sep + QStringLiteral("图表");
    if (m_tab && m_tab->marketTypeMo && m_tab->marketTypeMo->name && !m_tab->marketTypeMo->name->isEmpty())
        return sep + *m_tab->marketTypeMo->name + QStringLiteral("报价");
    return {};
}

void QuotationBarView::back()
{
    if (m_chartHostShown)
        corekit::EventBusManager::fire(QuotationWindowEvent{QStringLiteral("hideChartHost")});
    else
        corekit::EventBusManager::fire(CloseQuotationMoreViewEvent{});
}

void QuotationBarView::refresh()
{
    const QString trailing = trailingText();
    m_title->setVisible(trailing.isEmpty());
    m_back->setVisible(!trailing.isEmpty());
    m_trailing->setVisible(!trailing.isEmpty());
    m_trailing->setText(trailing);
    tint(m_title, SkinMgr::primary());
    for (QLabel* l : m_back->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            tint(l, SkinMgr::primary());
    tint(m_trailing, SkinMgr::onSurface());
}

} // namespace app
