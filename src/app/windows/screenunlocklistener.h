#pragma once
#include <QObject>
namespace app {
class ScreenUnlockListener : public QObject {
    Q_OBJECT
public:
    static ScreenUnlockListener& instance();
    void post(const QString& t) { emit events(t); }
signals:
    void events(const QString& text);
};
}
