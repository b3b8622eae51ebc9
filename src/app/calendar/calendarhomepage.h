#pragma once

#include "uikit/widgets/placeholderpage.h"

namespace app {

// The calendar tab: its page (keyed by the home page with today's date) and its bar, both given
// the narrow-window flag; empty until the calendar screens are built.
class CalendarHomePage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit CalendarHomePage(bool narrow, QWidget* parent = nullptr);
    [[nodiscard]] bool narrow() const { return m_narrow; }
    void setNarrow(bool narrow) { m_narrow = narrow; }

private:
    bool m_narrow;
};

class CalendarBarView : public PlaceholderBar {
    Q_OBJECT
public:
    explicit CalendarBarView(bool narrow, QWidget* parent = nullptr);
    [[nodiscard]] bool narrow() const { return m_narrow; }
    void setNarrow(bool narrow) { m_narrow = narrow; }

private:
    bool m_narrow;
};

} // namespace app
