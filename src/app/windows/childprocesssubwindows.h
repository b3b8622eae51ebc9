#pragma once

#include "app/core/neighbours.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <optional>

class QProcess;

namespace app {

// The floating news windows as child processes of this executable ("multi_window", the
// decimal window id, the JSON creation arguments). Window ids start at 1 (the main window is
// 0). There is no inter-window channel yet: bringing a window forward, leaving the task bar
// and the delayed always-on-top are only logged, and no broadcast reaches a window.
class ChildProcessSubWindows : public QObject, public SubWindowService {
    Q_OBJECT
public:
    static constexpr double kDefaultWidth = 380;
    static constexpr double kDefaultHeight = 160;
    static constexpr double kTopRightMargin = 50;

    explicit ChildProcessSubWindows(QObject* parent = nullptr);
    ~ChildProcessSubWindows() override;

    // The creation arguments: {windowId, subWindowKind, isPlusMember, windowState?, newsJson?,
    // x, y, width, height}; "newsJson" is base64 of the item's UTF-8 JSON text, only for a
    // non-empty item; the frame is in physical pixels.
    [[nodiscard]] static ordered_json creationArguments(qint64 windowId, bool isPlusMember,
                                                        const std::optional<ordered_json>& news, QPointF position,
                                                        QSizeF size,
                                                        const std::optional<ordered_json>& windowState = {});
    [[nodiscard]] static QStringList processArguments(qint64 windowId, const ordered_json& creation);
    // The frame a sub-window engine places its window at ("x", "y", "width", "height"), if any.
    [[nodiscard]] static std::optional<QRectF> frameOfCreationArguments(const ordered_json& args);
    // The frame of a saved "sub_windows_state" record: none without a "position" or "size" map;
    // missing numbers read as 0 / 380 x 160 and the size is at least 380 x 160.
    [[nodiscard]] static std::optional<SubWindowFrame> savedFrame(const ordered_json& state);
    // 380 x 160, 50 inside the right and top edges of the work area, all times the scale.
    [[nodiscard]] static SubWindowFrame topRightFrame(const QRectF& workArea, double scale);

    // Tests run another program; leading arguments come before the window's own.
    void setProgram(const QString& program, const QStringList& leadingArguments = {});

    [[nodiscard]] bool hasWindowOfKind(const QString& kind) const override;
    [[nodiscard]] QList<qint64> windowIdsOfKind(const QString& kind) const override;
    [[nodiscard]] QList<qint64> getAllWindowIds() const override;
    void bringSubWindowToFront(qint64 id) override;
    void closeAllWindows() override;
    void setSubWindowSkipTaskbar(qint64 id) override;
    void restoreSubWindow(const std::optional<ordered_json>& news, QObject* context, WindowIdReply reply) override;
    void calculateTopRightWindowPosition(QObject* context, FrameReply reply) override;
    void createSubWindow(const std::optional<ordered_json>& news, QPointF position, QSizeF size, QObject* context,
                         WindowIdReply reply) override;

    void createSubWindowWithState(const std::optional<ordered_json>& news, QPointF position, QSizeF size,
                                  const std::optional<ordered_json>& windowState, QObject* context,
                                  WindowIdReply reply);

signals:
    void windowRemoved(qint64 id);

private:
    struct Child {
        qint64 id = 0;
        QString kind;
        QProcess* process = nullptr;
    };
    [[nodiscard]] const Child* find(qint64 id) const;
    void forget(qint64 id);

    QList<Child> m_children; // registration order
    qint64 m_nextId = 1;
    QString m_program;
    QStringList m_leadingArguments;
};

} // namespace app
