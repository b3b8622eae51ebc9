// The floor of the start-up benchmark: the least Qt Widgets program, built by the same
// CMake with the same build type, that shows a window and quits after its first frame.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class Window : public QWidget {
protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QWidget::event(e);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Window w;
    w.resize(1280, 720);
    w.show();
    return app.exec();
}
