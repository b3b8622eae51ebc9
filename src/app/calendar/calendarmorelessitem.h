#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

namespace app {

struct CalendarDateModel;

// The bullish/bearish chip of a calendar value: its text and colours (pure, so tests read
// them without painting), and the label that shows it in the flash rows and the calendar.
struct AffectChipLook {
    bool shown = false;
    QString text;
    QColor textColor;
    QColor background;
    bool operator==(const AffectChipLook&) const = default;
};
[[nodiscard]] AffectChipLook affectChipLook(const CalendarDateModel* value);

class CalendarMoreLessItem : public QLabel {
    Q_OBJECT
public:
    CalendarMoreLessItem(const CalendarDateModel* value, int height, QWidget* parent = nullptr);
    [[nodiscard]] const AffectChipLook& look() const { return m_look; }
    // Another value's chip, as one made for it (a view that keeps its parts).
    void setValue(const CalendarDateModel* value);

private:
    void apply(AffectChipLook look);
    AffectChipLook m_look;
    const int m_height;
    bool m_hiddenForLook = false;
};

} // namespace app
