#include "uikit/controls/numberstepper.h"

#include "uikit/controls/decimaltextinputformatter.h"
#include "uikit/controls/kitbutton.h"
#include "uikit/controls/kitstyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace app {
namespace {
QWidget* divider(QWidget* parent)
{
    auto* d = new QWidget(parent);
    d->setFixedSize(1, 24);
    d->setObjectName(QStringLiteral("divider"));
    return d;
}
} // namespace

NumberStepper::NumberStepper(double value, double min, double max, double step, bool isInteger,
                             std::optional<double> width, QWidget* parent)
    : QWidget(parent), m_rules{min, max, step, isInteger}, m_value(value)
{
    setFixedSize(int(width.value_or(160)), 44);

    m_minus = new KitIconButton(QStringLiteral("assets/svg/low_icon.svg"),
                                QStringLiteral("assets/dark/dark_low_icon.svg"), QSize(16, 16), this);
    m_plus = new KitIconButton(QStringLiteral("assets/svg/add_icon.svg"),
                               QStringLiteral("assets/dark/dark_add_icon.svg"), QSize(16, 16), this);
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setInputMethodHints(isInteger ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
    QFont f = m_edit->font();
    f.setPixelSize(15);
    m_edit->setFont(f);

    DecimalTextInputFormatter formatter;
    formatter.decimalRange = isInteger ? 0 : 2;
    formatter.allowNegative = min < 0;
    formatter.min = min;
    formatter.max = max;
    // The validator comes first so that it knows the text it let through last.
    m_edit->setValidator(new InputFilterValidator(
        {leadingMatchFilter(m_rules.leadingPattern()), decimalFilter(formatter)}, m_edit));
    replaceText(m_rules.formatValue(value));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    row->addWidget(m_minus, 1);
    row->addWidget(divider(this), 0, Qt::AlignVCenter);
    row->addWidget(m_edit, 1);
    row->addWidget(divider(this), 0, Qt::AlignVCenter);
    row->addWidget(m_plus, 1);

    connect(m_edit, &QLineEdit::textChanged, this, &NumberStepper::onTextChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { m_edit->clearFocus(); });
    m_edit->installEventFilter(this);
    connect(m_minus, &KitIconButton::tapped, this, [this] { emit changed(m_rules.adjust(m_value, false)); });
    connect(m_plus, &KitIconButton::tapped, this, [this] { emit changed(m_rules.adjust(m_value, true)); });

    applySkin();
    followSkin(this, [this] { applySkin(); });
}

QString NumberStepper::text() const { return m_edit->text(); }

void NumberStepper::applySkin()
{
    const KitPalette k = KitPalette::current();
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Text, k.onSurface);
    pal.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(pal);
    update();
}

void NumberStepper::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    if (m_editing)
        return;
    replaceText(m_rules.formatValue(value));
}

void NumberStepper::replaceText(const QString& text)
{
    m_updating = true;
    m_edit->setText(text);
    m_updating = false;
}

void NumberStepper::onTextChanged(const QString& text)
{
    if (m_updating)
        return;
    m_editing = true;
    if (const auto v = m_rules.parseTyped(text))
        emit changed(*v);
}

void NumberStepper::validateAndFormat()
{
    const auto blur = m_rules.validateAndFormat(m_edit->text(), m_value);
    replaceText(blur.text);
    if (blur.report)
        emit changed(*blur.report);
}

bool NumberStepper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::FocusOut) {
        validateAndFormat();
        m_editing = false;
    }
    return QWidget::eventFilter(watched, event);
}

void NumberStepper::paintEvent(QPaintEvent*)
{
    const KitPalette k = KitPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(k.outLine, 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 2, 2);
    for (QWidget* d : findChildren<QWidget*>(QStringLiteral("divider")))
        p.fillRect(d->geometry(), k.outLine);
}

} // namespace app
