#include "app/alerts/warnchannel.h"

#include "app/core/session.h"
#include "app/market/protocolcode.h"
#include "app/market/socketfactory.h"
#include "app/market/symbolutil.h"
#include "uikit/myglobal.h"
#include "uikit/widgets/dialogs.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace app {

WarnChannel::Sender WarnChannel::socketSender()
{
    return [](const QByteArray& packet) {
        SocketFactory::instance().manager().sendMsgPacket(ProtocolCode::msgKindRequest, packet);
    };
}

qint64 WarnChannel::currentUserId()
{
    bool ok = false;
    const qint64 id = Session::current().userId().toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

QWidget* WarnChannel::screen() { return MyGlobal::toastHost(); }

QString WarnChannel::symbolName(const QString& fullCode)
{
    const auto symbol = SymbolUtil::symbolUtil().findMarketCategory(fullCode);
    return symbol && !symbol->cn.isEmpty() ? symbol->cn : fullCode;
}

namespace {

// Where the newest entry begins in the scrolling text: the view keeps its top in sight.
constexpr const char* kNewestTop = "newestEntryTop";

// The open trigger dialog and the scrolling text its entries join.
struct TriggerDialog {
    QPointer<OverlayDialog> dialog;
    QPointer<QLabel> text;
    QPointer<QScrollArea> scroll;
};

TriggerDialog& openTrigger()
{
    static TriggerDialog open;
    return open;
}

// The message goes into a scroll area of a fixed size, taken when the dialog opens, so later
// entries scroll inside it and the card (and its "确定") stays where the pointer found it.
void holdSize(TriggerDialog& t)
{
    QWidget* card = t.dialog->card();
    auto* col = qobject_cast<QVBoxLayout*>(card->layout());
    const QList<QLabel*> labels = card->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    if (!col || labels.size() < 2)
        return;
    QLabel* text = labels[1];
    const int at = col->indexOf(text);
    const int width = card->width() - col->contentsMargins().left() - col->contentsMargins().right();
    // Room for a later price entry whole (its title and four lines) even when the first entry
    // is shorter (and a little slack so that one entry alone never shows a scroll bar).
    const int height = std::max(text->heightForWidth(width), 5 * text->fontMetrics().lineSpacing()) + 4;
    auto* scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    col->removeWidget(text);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(text);
    text->setAutoFillBackground(false); // the card's ground shows through
    scroll->setFixedSize(width + scroll->verticalScrollBar()->sizeHint().width(), height);
    col->insertWidget(at, scroll);
    // The layout leaves hidden widgets out: shown now, the card is sized with it below.
    scroll->show();
    // The bar shows once there is more than the slack to scroll; the text grows only by a new
    // entry, which comes into view as a dialog of its own would.
    QScrollBar* bar = scroll->verticalScrollBar();
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(bar, &QAbstractSlider::rangeChanged, scroll, [scroll, bar](int, int max) {
        if (max > 4)
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        bar->setValue(std::min(max, scroll->property(kNewestTop).toInt()));
    });
    t.text = text;
    t.scroll = scroll;
    t.dialog->relayout();
}

} // namespace

void WarnChannel::showTrigger(QWidget* screen, const QString& title, const QString& text)
{
    TriggerDialog& open = openTrigger();
    if (open.dialog && open.dialog->isInserted() && open.text && OverlayEntry::hostFor(screen) == open.dialog->host()) {
        const QString before = open.text->text();
        if (open.scroll) {
            // The earlier entries and the blank line after them, wrapped as the label wraps.
            const int width = open.scroll->viewport()->width();
            const QRect above = open.text->fontMetrics().boundingRect(QRect(0, 0, std::max(1, width), 1 << 20),
                                                                      Qt::TextWordWrap, before + QStringLiteral("\n "));
            open.scroll->setProperty(kNewestTop, above.height());
        }
        open.text->setText(before + QStringLiteral("\n\n") + title + QLatin1Char('\n') + text);
        return;
    }
    open = TriggerDialog{DialogUtils::showInfoDialog(text, screen, title), nullptr, nullptr};
    if (open.dialog)
        holdSize(open);
}

} // namespace app
