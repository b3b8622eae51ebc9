#include "app/calendar/calendarhomepage.h"

namespace app {

CalendarHomePage::CalendarHomePage(bool narrow, QWidget* parent)
    : PlaceholderPage(QStringLiteral("CalendarHomePage"), parent)
    , m_narrow(narrow)
{
}

CalendarBarView::CalendarBarView(bool narrow, QWidget* parent)
    : PlaceholderBar(QStringLiteral("CalendarBarView"), parent)
    , m_narrow(narrow)
{
}

} // namespace app
