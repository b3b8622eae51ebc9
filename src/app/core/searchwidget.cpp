/*
 * Builds a search field from a magnifier, a borderless line edit and a clear button, laid over a
 * box the widget paints itself. Edits, submits and clears go out through the owner's callbacks,
 * while rebuild() reapplies everything that depends on the window mode, the skin or the options.
 * The hint is held apart from the options because the first submit uses it up.
 */
#include "app/core/searchwidget.h"

#include "uikit/fonttable.h"
#include "uikit/sizehelper.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "app/core/windowutil.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

namespace app {

SearchWidget::SearchWidget(Options options, QWidget* parent)
    : QWidget(parent)
    , m_o(std::move(options))
    , m_hint(m_o.hintText)
{
    setFixedHeight(static_cast<int>(SizeHelper::h(32)));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(static_cast<int>(SizeHelper::w(4)), 0, static_cast<int>(SizeHelper::w(12)), 0);
    layout->setSpacing(0);

    const QSize iconSize(static_cast<int>(SizeHelper::w(24)), static_cast<int>(SizeHelper::h(24)));
    m_searchIcon = new TintedSvgIcon(QString(), QColor(), iconSize, this);
    layout->addWidget(m_searchIcon, 0, Qt::AlignVCenter);

    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setTextMargins(0, 0, 0, 0);
    m_field->setFont(FontTable::uiFont(14));
    // Without autofocus the field waits for a click instead of taking the window's first focus.
    if (!m_o.autofocus)
        m_field->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(m_field, 1, Qt::AlignVCenter);

    const QSize clearSize(static_cast<int>(SizeHelper::w(16)), static_cast<int>(SizeHelper::h(16)));
    auto* clearIcon = new TintedSvgIcon(QString(), QColor(), clearSize);
    HoverLightContainer::Options co;
    co.padding = {};
    co.width = clearSize.width();
    co.height = clearSize.height();
    co.hoverColor = QColor(Qt::transparent);
    co.onTap = [this] { onClear(); };
    m_clear = new HoverLightContainer(clearIcon, std::move(co), this);
    layout->addWidget(m_clear, 0, Qt::AlignVCenter);

    // Only the user's edits count as changes; a clear after submit is not one.
    connect(m_field, &QLineEdit::textEdited, this, &SearchWidget::onEdited);
    connect(m_field, &QLineEdit::returnPressed, this, &SearchWidget::onSubmitted);
    // Unlike textEdited, this also fires when code changes the text, so the button follows those
    // changes too.
    connect(m_field, &QLineEdit::textChanged, this, [this] { m_clear->setVisible(!m_field->text().isEmpty()); });

    // Hooked up last because rebuild() uses the icon, the field and the clear button, which must
    // exist by then.
    SkinMgr::follow(this, [this] { rebuild(); });
}

void SearchWidget::setOptions(Options options)
{
    m_o = std::move(options);
    rebuild();
}

QString SearchWidget::text() const { return m_field->text(); }

bool SearchWidget::showsClearIcon() const { return !m_clear->isHidden(); }

QString SearchWidget::searchIconSvg() const { return m_searchIcon->svg(); }

void SearchWidget::rebuild()
{
    double width = m_o.width;
    // Only a finite width is replaced: with the defaults, 200 becomes 100 in the mini window,
    // while an infinite width keeps following the parent. Scaling comes afterwards.
    if (WindowUtil::instance().isMiniWindow() && std::isfinite(width))
        width = m_o.narrowWidth;
    if (std::isfinite(width)) {
        m_boxWidth = static_cast<int>(std::lround(SizeHelper::w(width)));
        setFixedWidth(*m_boxWidth);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        m_boxWidth.reset();
        // Undoes an earlier setFixedWidth, which pins both the minimum and the maximum; without
        // this a box switched to infinite width could not stretch.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    m_searchIcon->setSvg(SkinMgr::assetPath(QStringLiteral("assets/svg/search.svg"),
                                            QStringLiteral("assets/dark/dark_search.svg")));
    if (auto* icon = qobject_cast<TintedSvgIcon*>(m_clear->content()))
        icon->setSvg(SkinMgr::assetPath(QStringLiteral("assets/svg/svg_close.svg"),
                                        QStringLiteral("assets/dark/dark_close.svg")));

    QPalette pal = m_field->palette();
    // The field's own background is transparent so that the rounded box from paintEvent shows
    // through.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Text, SkinMgr::onSurface());
    pal.setColor(QPalette::PlaceholderText, SkinMgr::onSurfaceLow());
    m_field->setPalette(pal);
    // Taken from m_hint, not from m_o.hintText, so new options neither change the hint nor bring
    // it back after a submit.
    m_field->setPlaceholderText(m_hint);
    m_clear->setVisible(!m_field->text().isEmpty());
    update();
}

void SearchWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBox(p, QRectF(rect()), BoxStyle{.fill = SkinRole::onInputLow, .radii = allCorners(4)});
}

void SearchWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus is taken on the first show only; hiding and showing the widget again leaves the focus
    // where it is.
    if (m_o.autofocus && !m_focusedOnce) {
        m_focusedOnce = true;
        m_field->setFocus(Qt::OtherFocusReason);
    }
}

void SearchWidget::onEdited(const QString& text)
{
    m_clear->setVisible(!text.isEmpty());
    if (m_o.onChanged)
        m_o.onChanged(text);
}

void SearchWidget::onSubmitted()
{
    const QString text = m_field->text();
    // The owner's callback may delete this widget, for example by closing its window, so no member
    // may be touched afterwards until the pointer has been checked.
    const QPointer<SearchWidget> self(this);
    if (m_o.onSubmit)
        m_o.onSubmit(text);
    if (!self)
        return;
    // The hint is shown once only: after the first search the field stays blank.
    m_hint.clear();
    m_field->clear();
    rebuild();
}

void SearchWidget::onClear()
{
    // clear() does not emit textEdited, so onEdited does not run and the owner is told of the
    // empty text below. That call comes last, with no member used after it.
    m_field->clear();
    rebuild();
    if (m_o.onChanged)
        m_o.onChanged(QString());
}

} // namespace app
