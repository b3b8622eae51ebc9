/*
 * Builds a block with a titled switch above a price row and a percentage row, and wires the three
 * controls to the callbacks in m_options. User input only goes outward: a toggle or an edit calls
 * its callback and changes nothing in m_options. The new state comes back when the owner calls
 * setValues, which updates the switch, enables or disables the fields and recolours the title.
 */
#include "app/alerts/alertsectionwidget.h"

#include "uikit/controls/customswitchadvanced.h"
#include "uikit/controls/smartnumericinputfield.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

void setSectionLabelColor(QLabel* label, const QColor& color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

} // namespace

// The parameter is moved into m_options first, so the body reads m_options and not options, which
// is left moved-from.
AlertSectionWidget::AlertSectionWidget(Options options, QWidget* parent) : QWidget(parent), m_options(std::move(options))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(10);

    auto* head = new QHBoxLayout;
    m_title = new QLabel(m_options.title, this);
    m_title->setFont(FontTable::uiFont(15, 500));
    head->addWidget(m_title);
    head->addStretch(1);
    CustomSwitchAdvanced::Options so;
    so.width = 38;
    so.height = 20;
    m_switch = new CustomSwitchAdvanced(m_options.on, so, this);
    m_switch->setFixedSize(so.width, so.height);
    // Passing this as the context object ends the connection with the widget. The callback is
    // optional: calling an empty std::function would throw std::bad_function_call, hence the test.
    connect(m_switch, &CustomSwitchAdvanced::changed, this, [this](bool v) {
        if (m_options.onSwitch)
            m_options.onSwitch(v);
    });
    head->addWidget(m_switch);
    col->addLayout(head);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    m_priceLabel = new QLabel(m_options.priceLabel, this);
    m_percentLabel = new QLabel(m_options.percentLabel, this);
    for (QLabel* l : {m_priceLabel, m_percentLabel}) {
        l->setFont(FontTable::uiFont(14));
        l->setMinimumWidth(96);
    }
    m_priceField = new SmartNumericInputField(m_options.price, m_options.on, false, this);
    m_percentField = new SmartNumericInputField(m_options.percent, m_options.on, true, this);
    connect(m_priceField, &StepperField::changed, this, [this](double v) {
        if (m_options.onPrice)
            m_options.onPrice(v);
    });
    connect(m_percentField, &StepperField::changed, this, [this](double v) {
        if (m_options.onPercent)
            m_options.onPercent(v);
    });
    grid->addWidget(m_priceLabel, 0, 0);
    grid->addWidget(m_priceField, 0, 1);
    grid->addWidget(m_percentLabel, 1, 0);
    grid->addWidget(m_percentField, 1, 1);
    col->addLayout(grid);

    SkinMgr::follow(this, [this] { applySkin(); });
}

void AlertSectionWidget::setValues(bool on, double price, double percent)
{
    m_options.on = on;
    m_switch->setValue(on);
    m_priceField->setFieldEnabled(on);
    m_percentField->setFieldEnabled(on);
    m_priceField->setValue(price);
    m_percentField->setValue(percent);
    // The title colour depends on m_options.on, so it is recomputed after the new state is stored;
    // with on false it takes the onSurfaceLow colour, while both row labels stay at onSurface.
    applySkin();
}

void AlertSectionWidget::applySkin()
{
    setSectionLabelColor(m_title, m_options.on ? SkinMgr::onSurface() : SkinMgr::onSurfaceLow());
    setSectionLabelColor(m_priceLabel, SkinMgr::onSurface());
    setSectionLabelColor(m_percentLabel, SkinMgr::onSurface());
}

} // namespace app
