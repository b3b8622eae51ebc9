#pragma once

#include "app/chart/pagestate.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace app::chart {

// A bool value that tells its listeners after every change.
class BoolNotifier : public QObject {
    Q_OBJECT
public:
    explicit BoolNotifier(bool value, QObject* parent = nullptr) : QObject(parent), m_value(value) {}
    [[nodiscard]] bool value() const { return m_value; }
    void setValue(bool value);

signals:
    void changed();

private:
    bool m_value;
};

// A bool notifier that calls its callback with the new value after every change.
class OnValueChangedListener : public BoolNotifier {
    Q_OBJECT
public:
    OnValueChangedListener(bool value, std::function<void(bool)> callback, QObject* parent = nullptr);
};

// An animated on/off switch over a caller's notifier: a tap flips the notifier; every change
// of it calls the hook and slides the thumb (250 ms, ease in-out) while the track colour fades.
class AdvancedSwitch : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 250;
    struct Options {
        QColor activeColor;
        QColor inactiveColor;
        qreal radius = 12;
        int width = 44;
        int height = 24;
        bool initialValue = false;
        std::function<void(bool)> onChanged;
    };

    AdvancedSwitch(BoolNotifier* notifier, Options options, QWidget* parent = nullptr);
    ~AdvancedSwitch() override;

    // A rebuild with new inputs: listens to the new notifier; a new initial value goes into it
    // and the thumb jumps there unless it is sliding now.
    void updateWidget(BoolNotifier* notifier, Options options);
    void tap();

    [[nodiscard]] BoolNotifier* notifier() const { return m_notifier; }
    [[nodiscard]] double animationValue() const { return m_t; }
    [[nodiscard]] bool isAnimating() const;
    // The thumb's offset from the row's centred place (-10 off, +10 on) and the track colour.
    [[nodiscard]] double slideOffset() const;
    [[nodiscard]] QColor trackColor() const;
    [[nodiscard]] QRectF thumbRect() const;
    [[nodiscard]] QSize sizeHint() const override { return {m_o.width, m_o.height}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

protected:
    void listen(BoolNotifier* notifier);
    // To an end at once, unless the thumb is sliding now.
    void jumpTo(bool on);
    void setLook(const QColor& active, const QColor& inactive);

private:
    void handleControllerValueChanged();
    void animateTo(bool on);

    QPointer<BoolNotifier> m_notifier;
    QMetaObject::Connection m_listening;
    Options m_o;
    QVariantAnimation* m_anim = nullptr;
    double m_t = 0;
};

// The chart module's switch: 44 x 24, skin colours, a plain change callback.
class QuvioSwitch : public AdvancedSwitch {
    Q_OBJECT
public:
    QuvioSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
    // The dialog's rebuild with the value it holds now: no callback, the thumb jumps.
    void setChecked(bool value);
    [[nodiscard]] bool isChecked() const { return notifier() && notifier()->value(); }

private:
    static Options makeOptions(bool value, std::function<void(bool)> callback);
    std::function<void(bool)> m_callback;
    OnValueChangedListener* m_listener = nullptr;
};

// One check-box item.
struct CheckBoxItemMo {
    QString name;
    bool on = false;
};

// A tappable row with the item's name and a check icon. A tap only reports; the owner flips
// the item and calls refresh().
class CheckBoxItemWidget : public HoverWidget, public BaseState {
    Q_OBJECT
public:
    using Changed = std::function<void(CheckBoxItemMo& item, CheckBoxItemWidget* row)>;
    CheckBoxItemWidget(CheckBoxItemMo& item, Changed onChanged, QColor uncheckedColor, QWidget* parent = nullptr);
    ~CheckBoxItemWidget() override;

    // The owner's rebuild after it changed the item.
    void refresh();
    void tap();
    [[nodiscard]] bool shownOn() const { return m_shownOn; }
    [[nodiscard]] QString iconPath() const;
    [[nodiscard]] QSize sizeHint() const override { return {200, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CheckBoxItemMo& m_item;
    Changed m_onChanged;
    QColor m_unchecked;
    bool m_shownOn = false;
};

} // namespace app::chart
