#include "app/home/windowappbar.h"
#include <QHBoxLayout>
namespace app {
WindowAppBar::WindowAppBar(QWidget* t, bool n, std::function<void(const QString&)>, bool s, QWidget* p) : QWidget(p), m_narrow(n), m_show(s) { setFixedHeight(54); auto* l = new QHBoxLayout(this); l->addWidget(t); }
}
