#pragma once

#include "uikit/widgets/hoverwidgets.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace app {

class PanelOverlay;

// A bordered select box; a tap opens a plain list under it (at most 200 high, never past
// the window's bottom). The owner holds the value and hears each pick through `changed`.
class CustomDropdownSelect : public HoverWidget {
    Q_OBJECT
public:
    using ItemLabel = std::function<QString(const QVariant&)>;

    CustomDropdownSelect(QVariantList items, QVariant value, ItemLabel itemLabel, int width, int height = 44,
                         double borderWidth = 0.5, QWidget* parent = nullptr);
    ~CustomDropdownSelect() override;

    void setValue(const QVariant& value);
    [[nodiscard]] QVariant value() const { return m_value; }
    [[nodiscard]] QString text() const { return m_label(m_value); }

    void showMenu();
    void closeMenu();
    [[nodiscard]] bool isMenuOpen() const { return !m_entry.isNull(); }
    // The open list's geometry in window coordinates (empty while closed).
    [[nodiscard]] QRect menuGeometry() const;
    // Picks a row of the open list (what a click on it does).
    void pickRow(int index);

signals:
    void changed(const QVariant& value);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVariantList m_items;
    QVariant m_value;
    ItemLabel m_label;
    double m_borderWidth;
    QPointer<PanelOverlay> m_entry;
};

} // namespace app
