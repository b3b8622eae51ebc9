#pragma once

#include "uikit/controls/numericrules.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {
class StepperField;
}

namespace app::chart {
class QuvioSwitch;
class ChartTextButton;
}

namespace app::indicators {

class IndicatorConfigDialog;

// The eight line colours the dialogs offer, in palette order.
[[nodiscard]] const std::vector<quint32>& paletteColors();
// "细" for any width but 2 ("中") and 3 ("粗").
[[nodiscard]] QString lineWidthText(double lineSize);
// "全部" for any option but 1 ("BOS") and 2 ("CH").
[[nodiscard]] QString structureOptionText(qint64 option);

// Opens a page of the service's web site (the tutorials, the drawing guides).
void openServicePage(const QString& path);

// The number box: minus, the decimal text, plus; a button that cannot move the value is
// masked and takes no taps. The box reports typed and stepped values to its setter; after a
// step it redraws the dialog, after typing only when asked to.
class NumberBox : public QWidget {
    Q_OBJECT
public:
    struct Options {
        IndicatorNumberRules rules;
        int width = 248;
        std::function<double()> get;
        std::function<void(double)> set;
        bool redrawAfterTyping = false;
    };
    NumberBox(IndicatorConfigDialog* dialog, Options options, QWidget* parent = nullptr);

    // The dialog's redraw: the stored value shown again.
    void refresh();
    // While off the whole box is covered and takes no input (the MA rows).
    void setInputEnabled(bool enabled);
    [[nodiscard]] bool inputEnabled() const { return m_inputEnabled; }

    [[nodiscard]] StepperField* field() const { return m_field; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool minusMasked() const;
    [[nodiscard]] bool plusMasked() const;
    // Test and keyboard paths: the same as a tap on the buttons or a typed text.
    void tapMinus();
    void tapPlus();
    void type(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onChanged(double value);
    void updateMasks();

    QPointer<IndicatorConfigDialog> m_dialog;
    Options m_o;
    StepperField* m_field = nullptr;
    QWidget* m_minusMask = nullptr;
    QWidget* m_plusMask = nullptr;
    QWidget* m_offMask = nullptr;
    bool m_inputEnabled = true;
};

// An option box that opens a list or a grid below itself: the line-width choice, the colour
// picker, the structure option and the choice boxes.
class OptionBox : public HoverWidget {
    Q_OBJECT
public:
    enum class Kind { lineWidth, color, swatchColor, choice };
    struct Options {
        Kind kind = Kind::choice;
        int width = 120;
        // The choices of a list (line width: 1, 2, 3; choice: index).
        QStringList choices;
        int popupWidth = 120;
        std::function<double()> get; // width, colour (ARGB) or index
        std::function<void(double)> set;
    };
    OptionBox(IndicatorConfigDialog* dialog, Options options, QWidget* parent = nullptr);

    [[nodiscard]] QString shownText() const;
    [[nodiscard]] quint32 shownColor() const { return quint32(m_o.get()); }
    // Opens the popup; returns its content (null when the box has no window).
    QWidget* open();
    // A row or cell of the open popup was chosen.
    void choose(double value);
    [[nodiscard]] QWidget* popupContent() const { return m_popup; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<IndicatorConfigDialog> m_dialog;
    Options m_o;
    QPointer<QWidget> m_popup;
};

// The colour grid of an open colour picker: 5 columns of 30 x 30 cells, 12 apart.
class ColorGrid : public QWidget {
    Q_OBJECT
public:
    ColorGrid(quint32 current, bool swatches, std::function<void(quint32)> pick, QWidget* parent = nullptr);
    // The cell whose colour equals the current one, -1 for none.
    [[nodiscard]] int ringedCell() const;
    [[nodiscard]] QRect cellRect(int index) const;
    void tapCell(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    quint32 m_current;
    bool m_swatches;
    std::function<void(quint32)> m_pick;
};

// The list of an open option box: one row 45 high per choice.
class OptionList : public QWidget {
    Q_OBJECT
public:
    OptionList(QStringList choices, int width, bool sampleBars, std::function<void(int)> pick, QWidget* parent = nullptr);
    [[nodiscard]] const QStringList& choices() const { return m_choices; }
    void tapRow(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QStringList m_choices;
    bool m_sampleBars;
    std::function<void(int)> m_pick;
};

// The frame of every settings dialog: the content in a scrolling area at most 360 high, and
// "重置" / "确定" below it. The dialog edits its working copy only; "确定" hands the copy
// back and closes the panel, any other close drops it.
class IndicatorConfigDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentHeight = 360;
    static constexpr int kInset = 16;
    static constexpr int kContentWidth = 360 - 2 * kInset;
    enum class ConfirmLook { plain, highlighted };

    // Every row reads the working copy again.
    void redraw();
    void tapReset();
    void tapConfirm();

    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }
    [[nodiscard]] chart::ChartTextButton* resetButton() const { return m_reset; }
    [[nodiscard]] chart::ChartTextButton* confirmButton() const { return m_confirm; }
    [[nodiscard]] ConfirmLook confirmLook() const { return m_look; }
    [[nodiscard]] QLabel* introLabel() const { return m_intro; }
    // The tutorial link of the introduction, as a tap on it.
    void tapIntroLink();
    [[nodiscard]] QString introPage() const { return m_introPage; }

    // The rows of the dialog, in order (number boxes, option boxes, switches).
    [[nodiscard]] QList<NumberBox*> numberBoxes() const;
    [[nodiscard]] QList<OptionBox*> optionBoxes() const;
    [[nodiscard]] QList<chart::QuvioSwitch*> switches() const;

    // Builders of the content, in screen order.
    void addGap(int height);
    void addSectionHeader(const QString& title, const QString& hint = {});
    void addHint(const QString& hint);
    void addDivider(int above, int below);
    void addBand(int height);
    void addIntro(const QString& text, const QString& page = {});
    // A row 45 high: the label on the left, the control on the right.
    void addLabelRow(const QString& label, QWidget* control, int height = 45, int labelPx = 15);
    NumberBox* addNumberRow(const QString& label, NumberBox::Options options);
    OptionBox* addColorRow(const QString& label, std::function<quint32()> get, std::function<void(quint32)> set);
    chart::QuvioSwitch* addSwitchRow(const QString& label, std::function<bool()> get, std::function<void(bool)> set);
    OptionBox* addChoiceRow(const QString& label, QStringList choices, std::function<qint64()> get,
                            std::function<void(qint64)> set);
    // A label over a column 248 wide: the number box, then width and colour side by side.
    void addLineRow(const QString& label, NumberBox::Options number, std::function<double()> getWidth,
                    std::function<void(double)> setWidth, std::function<quint32()> getColor,
                    std::function<void(quint32)> setColor);
    // Label, then width choice and colour picker at the right, 8 apart.
    void addWidthColorRow(const QString& label, std::function<double()> getWidth, std::function<void(double)> setWidth,
                          std::function<quint32()> getColor, std::function<void(quint32)> setColor,
                          bool swatchColor = false);

    OptionBox* makeWidthChoice(std::function<double()> get, std::function<void(double)> set, QWidget* parent);
    OptionBox* makeColorPicker(std::function<quint32()> get, std::function<void(quint32)> set, QWidget* parent,
                               bool swatch = false);
    NumberBox* makeNumberBox(NumberBox::Options options, QWidget* parent);
    void addToColumn(QWidget* row);
    void onRedraw(std::function<void()> refresh) { m_refresh.push_back(std::move(refresh)); }
    [[nodiscard]] QWidget* contentWidget() const { return m_content; }

protected:
    IndicatorConfigDialog(const QString& objectName, ConfirmLook look, QWidget* parent, bool fixedButtons = false);
    // Called by each dialog once its rows are built.
    void finishContent();
    virtual void resetModify() = 0;
    virtual void handBack() = 0;

private:
    void fitContent();

    ConfirmLook m_look;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    chart::ChartTextButton* m_reset = nullptr;
    chart::ChartTextButton* m_confirm = nullptr;
    QLabel* m_intro = nullptr;
    QString m_introPage;
    std::vector<std::function<void()>> m_refresh;
};

// A dialog over one record class: the working copy is made through the record's JSON, so it
// shares nothing with the chart's record or the request.
template <class Mo>
class ConfigDialogOf : public IndicatorConfigDialog {
public:
    using Confirm = std::function<void(const Mo&)>;
    [[nodiscard]] const Mo& modify() const { return m_modify; }

protected:
    ConfigDialogOf(const QString& objectName, ConfirmLook look, const Mo& record, Confirm confirm, QWidget* parent,
                   bool fixedButtons = false)
        : IndicatorConfigDialog(objectName, look, parent, fixedButtons), m_modify(Mo::fromJson(record.toJson())),
          m_onConfirm(std::move(confirm))
    {
    }
    void resetModify() override { m_modify = Mo(); }
    void handBack() override
    {
        if (m_onConfirm)
            m_onConfirm(m_modify);
    }
    Mo m_modify;

private:
    Confirm m_onConfirm;
};

} // namespace app::indicators
