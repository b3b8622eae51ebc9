#include "uikit/controls/smartnumericinputfield.h"

#include "uikit/controls/decimaltextinputformatter.h"
#include "uikit/controls/kitbutton.h"
#include "uikit/controls/kitstyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace app {

SmartNumericInputField::SmartNumericInputField(double value, bool enabled, bool isPercent, QWidget* parent)
    : QWidget(parent), m_rules{isPercent}, m_value(value), m_enabled(enabled)
{
    setFixedHeight(45);
    m_minus = new KitIconButton(QStringLiteral("assets/svg/low_icon.svg"),
                                QStringLiteral("assets/dark/dark_low_icon.svg"), QSize(16, 16), this);
    m_plus = new KitIconButton(QStringLiteral("assets/svg/add_icon.svg"),
                               QStringLiteral("assets/dark/dark_add_icon.svg"), QSize(16, 16), this);
    m_minus->setFixedSize(24, 24);
    m_plus->setFixedSize(24, 24);
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QFont f = m_edit->font();
    f.setPixelSize(14);
    m_edit->setFont(f);
    DecimalTextInputFormatter formatter;
    formatter.decimalRange = 2;
    m_edit->setValidator(new InputFilterValidator({decimalFilter(formatter)}, m_edit));
    replaceText(SmartNumericRules::formatValue(value));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    row->addWidget(m_minus);
    row->addWidget(m_edit, 1);
    row->addWidget(m_plus);

    connect(m_edit, &QLineEdit::textChanged, this, &SmartNumericInputField::onTextChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { m_edit->clearFocus(); });
    m_edit->installEventFilter(this);
    connect(m_minus, &KitIconButton::tapped, this, [this] { adjust(false); });
    connect(m_plus, &KitIconButton::tapped, this, [this] { adjust(true); });
    setFieldEnabled(enabled);
    followSkin(this, [this] { applySkin(); });
}

QString SmartNumericInputField::text() const { return m_edit->text(); }

void SmartNumericInputField::setFieldEnabled(bool enabled)
{
    m_enabled = enabled;
    m_edit->setReadOnly(!enabled);
    m_edit->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    m_minus->setActive(enabled);
    m_plus->setActive(enabled);
    applySkin();
}

void SmartNumericInputField::applySkin()
{
    const KitPalette k = KitPalette::current();
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Text, m_enabled ? k.onSurface : k.onSurfaceLow);
    pal.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(pal);
    update();
}

void SmartNumericInputField::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    if (m_editing || m_edit->hasFocus())
        return;
    replaceText(SmartNumericRules::formatValue(value));
    m_edit->setCursorPosition(int(m_edit->text().size()));
}

void SmartNumericInputField::replaceText(const QString& text)
{
    m_updating = true;
    m_edit->setText(text);
    m_updating = false;
}

void SmartNumericInputField::onTextChanged(const QString& text)
{
    if (m_updating)
        return;
    m_editing = true;
    if (const auto v = SmartNumericRules::parseTyped(text))
        emit changed(*v);
}

void SmartNumericInputField::formatOnBlur()
{
    const auto blur = m_rules.formatOnBlur(m_edit->text(), m_value);
    replaceText(blur.text);
    if (blur.report)
        emit changed(*blur.report);
}

void SmartNumericInputField::adjust(bool increase)
{
    if (!m_enabled)
        return;
    emit changed(m_rules.adjust(m_value, increase));
}

bool SmartNumericInputField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn) {
            m_editing = true;
        } else if (event->type() == QEvent::FocusOut && m_editing) {
            formatOnBlur();
            m_editing = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SmartNumericInputField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(KitPalette::current().outLine, 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

} // namespace app
