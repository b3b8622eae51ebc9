#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace app {

// The plus membership offer. Until the plus screens exist it records each call and shows
// nothing, so callers and their tests already go through it.
class PlusMemberDialog {
public:
    static void show(QWidget* context, const QString& source = {});

    struct Call {
        QPointer<QWidget> context;
        QString source;
    };
    [[nodiscard]] static QList<Call>& calls();
};

} // namespace app
