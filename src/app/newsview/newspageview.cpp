/*
 * Switches a page between three stacked views: a spinner, a retry view and the news list.
 * rebuild() picks the list or the spinner by whether NewsMag holds categories; it runs once from
 * the constructor and again on each strNewsNaBarKey notification. The single-shot timer started
 * with the spinner ends in showRetry(), unless categories come first.
 */
#include "app/newsview/newspageview.h"

#include "app/news/newsmag.h"
#include "app/newsview/newsview.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/widgets/statusviews.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace app {

using corekit::LogUtils;
using corekit::NotifyKey;

NewsPageView::NewsPageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(key());
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_spinner = new QWidget;
    m_spinner->setObjectName(QStringLiteral("newsPageSpinner"));
    auto* sc = new QVBoxLayout(m_spinner);
    sc->addWidget(new KitSpinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinner);

    // Asking again does not leave this view by itself; the page changes when a notification brings
    // it back to rebuild().
    m_retry = noNetworkUI([] { NewsMag::instance().requestNewsNavBar(); });
    m_retry->setObjectName(QStringLiteral("newsPageRetry"));
    m_stack->addWidget(m_retry);

    m_retryDelay.setSingleShot(true);
    connect(&m_retryDelay, &QTimer::timeout, this, [this] { showRetry(); });

    NewsMag& mag = NewsMag::instance();
    LogUtils::i(QStringLiteral("[NewsPage] init categories=%1").arg(mag.categoryList().size()));
    m_state.addNotify(NotifyKey::strNewsNaBarKey, [this](const QVariant&) { rebuild(); });
    rebuild();
    // After the first build, so a reply that comes at once finds the page observing.
    mag.requestNewsNavBar();
}

NewsPageView::~NewsPageView() { m_state.dispose(); }

NewsPageView::Shown NewsPageView::shown() const
{
    QWidget* w = m_stack->currentWidget();
    if (m_list && w == m_list)
        return Shown::list;
    return w == m_retry ? Shown::retry : Shown::spinner;
}

void NewsPageView::rebuild()
{
    if (!NewsMag::instance().categoryList().isEmpty()) {
        // A timeout still pending here would put the retry view over the list.
        m_retryDelay.stop();
        // The list is built once and kept: should the categories go empty later, the spinner takes
        // its place and the same list returns with them.
        if (!m_list) {
            m_list = new NewsView;
            m_stack->addWidget(m_list);
        }
        m_stack->setCurrentWidget(m_list);
        return;
    }
    // Every build without categories waits its own delay again.
    m_stack->setCurrentWidget(m_spinner);
    m_retryDelay.start(m_retryDelayMs);
}

void NewsPageView::showRetry()
{
    if (!_retryLogged) {
        _retryLogged = true;
        LogUtils::i(QStringLiteral("[NewsPage] 仍无分类数据，显示重试"));
    }
    m_stack->setCurrentWidget(m_retry);
}

} // namespace app
