#include "app/core/appinfo.h"
#include "corekit/logutils.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(app::AppInfo::productName());
    corekit::LogUtils::init();

    QLabel window(QStringLiteral("正在连接服务…"));
    window.setWindowTitle(app::AppInfo::productName());
    window.setAlignment(Qt::AlignCenter);
    window.resize(1280, 720);
    window.show();
    return qapp.exec();
}
