#pragma once

#include "app/chart/pagestate.h"
#include "uikit/overlayentry.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace app::chart {

class BaseCenterDialog;
class CenterDialogPage;

// The modal layer a centre dialog lives on: a barrier over the whole window (a tap on it
// closes the layer) with the page centred, faded in and out linearly.
class CenterModalPopupRoute : public OverlayEntry {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 150;
    using PageBuilder = std::function<CenterDialogPage*(CenterModalPopupRoute* route)>;

    CenterModalPopupRoute(QWidget* host, PageBuilder builder);

    [[nodiscard]] CenterDialogPage* page() const { return m_page; }
    // Takes the layer out (once) and reports that it was popped.
    void pop();
    [[nodiscard]] bool isPopped() const { return m_popped; }
    void relayout() override;

signals:
    void popped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CenterDialogPage* m_page = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QVariantAnimation* m_anim = nullptr;
    bool m_popped = false;
};

// The card of a centre dialog: 414 wide on the surface colour with a soft shadow, the body
// the dialog builds, and a close icon in its top-right corner.
class CenterDialogPage : public QWidget, public BaseState {
    Q_OBJECT
public:
    static constexpr int kWidth = 414;
    using BodyBuilder = std::function<QWidget*(CenterDialogPage* page)>;

    CenterDialogPage(CenterModalPopupRoute* route, BodyBuilder body);
    ~CenterDialogPage() override;

    // Pops the route that holds the page.
    void dismiss();
    [[nodiscard]] QWidget* body() const { return m_body; }
    [[nodiscard]] QWidget* closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<CenterModalPopupRoute> m_route;
    QWidget* m_body = nullptr;
    QWidget* m_close = nullptr;
};

// One showing of a centre dialog. `show` puts a new route on the window of the context;
// `done` runs once when the route is popped, whichever way (buttons, close icon, barrier).
class BaseCenterDialog : public QObject {
    Q_OBJECT
public:
    explicit BaseCenterDialog(QWidget* context);
    ~BaseCenterDialog() override;

    // False when the context has no window to show on, or the dialog was shown already.
    bool show(std::function<void()> done = {});
    void dismiss();

    [[nodiscard]] CenterDialogPage* page() const { return m_page; }
    [[nodiscard]] CenterModalPopupRoute* route() const { return m_route; }
    [[nodiscard]] bool isShowing() const { return m_route && !m_route->isPopped(); }

protected:
    virtual QWidget* buildBodyWidget(CenterDialogPage* page) = 0;
    [[nodiscard]] QWidget* context() const { return m_context; }

private:
    QPointer<QWidget> m_context;
    QPointer<CenterModalPopupRoute> m_route;
    QPointer<CenterDialogPage> m_page;
    bool m_shown = false;
};

struct CenterTipsOptions {
    QString title = QStringLiteral("温馨提示");
    QString positive = QStringLiteral("确定");
    std::function<void()> onPositiveCall;
    bool hideNegativeButton = false;
    bool vipStyle = false;
};

// The tip / confirm dialog: a title, a text and "取消" beside the positive button.
class CenterTipsDialog : public BaseCenterDialog {
    Q_OBJECT
public:
    using Options = CenterTipsOptions;
    static constexpr const char* kNegative = "取消";

    CenterTipsDialog(QWidget* context, QString content, Options options = {});

    // Creates a dialog that deletes itself once closed, and shows it.
    static CenterTipsDialog* open(QWidget* context, QString content, Options options = {});

    [[nodiscard]] const Options& options() const { return m_options; }
    [[nodiscard]] const QString& content() const { return m_content; }
    // Buttons of the body while shown (the negative one is null when hidden).
    [[nodiscard]] QWidget* positiveButton() const;
    [[nodiscard]] QWidget* negativeButton() const;

protected:
    QWidget* buildBodyWidget(CenterDialogPage* page) override;

private:
    QString m_content;
    Options m_options;
};

} // namespace app::chart
