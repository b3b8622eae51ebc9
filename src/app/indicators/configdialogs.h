/*
 * Declares the settings dialogs, one class for each indicator record type. Each dialog gets the
 * record and a confirm callback in its constructor, and the shared base holds the working copy, so
 * the classes here mostly differ only in their record type and in the rows they build. The
 * Fibonacci dialog adds its own rows, which ask a callback whether they are selected and keep no
 * flag themselves.
 */
#pragma once

#include "app/indicators/dialogkit.h"
#include "candlegraph/model/config/indicatorconfigs.h"
#include "candlegraph/model/config/smcconfigmo.h"

#include <array>

namespace app::chart {
// A forward declaration is enough because only pointers to it are stored here; a source file that
// uses the members must include the full type.
struct CheckBoxItemMo;
}

namespace app::indicators {

// The settings dialogs, one per indicator record. Each is made with the chart's record and
// a confirm call; it edits its own copy and hands it back on "确定".

class MaConfigDialog : public ConfigDialogOf<candlegraph::MaConfigMo> {
    Q_OBJECT
public:
    // The parent matters beyond ownership: on confirm the base walks up from it to find the popup
    // panel to hide.
    MaConfigDialog(const candlegraph::MaConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
    ~MaConfigDialog() override;

private:
    // The braces start all four entries as null, so an entry must be filled before it is used.
    std::array<chart::CheckBoxItemMo*, 4> m_items{};
};

// Like its siblings it carries its own Q_OBJECT, because moc does not support that macro in a
// class template such as the base.
class BollConfigDialog : public ConfigDialogOf<candlegraph::BollConfigMo> {
    Q_OBJECT
public:
    BollConfigDialog(const candlegraph::BollConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
};

class AtrConfigDialog : public ConfigDialogOf<candlegraph::AtrConfigMo> {
    Q_OBJECT
public:
    AtrConfigDialog(const candlegraph::AtrConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
};

class MacdConfigDialog : public ConfigDialogOf<candlegraph::MacdConfigMo> {
    Q_OBJECT
public:
    MacdConfigDialog(const candlegraph::MacdConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
};

class KdjConfigDialog : public ConfigDialogOf<candlegraph::KdjConfigMo> {
    Q_OBJECT
public:
    KdjConfigDialog(const candlegraph::KdjConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
};

class RsiConfigDialog : public ConfigDialogOf<candlegraph::RsiConfigMo> {
    Q_OBJECT
public:
    RsiConfigDialog(const candlegraph::RsiConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
};

class AstConfigDialog : public ConfigDialogOf<candlegraph::AstConfigMo> {
    Q_OBJECT
public:
    AstConfigDialog(const candlegraph::AstConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
};

class SmcConfigDialog : public ConfigDialogOf<candlegraph::SmcConfigMo> {
    Q_OBJECT
public:
    SmcConfigDialog(const candlegraph::SmcConfigMo& record, Confirm confirm, QWidget* parent = nullptr);

private:
    // The pointer to member selects which structure block of the record the rows edit, so one
    // builder can serve several blocks of the same type.
    void buildDisplayStructureUi(const QString& label, candlegraph::StructureConfigMo candlegraph::SmcConfigMo::*sb);
    // Ob is deduced from the member pointer, so blocks of different types can share this builder.
    // It has no body here, so only a source file holding the definition can instantiate it.
    template <class Ob>
    void buildDisplayOrderUi(const QString& label, Ob candlegraph::SmcConfigMo::*ob);
};

class FbrConfigDialog : public ConfigDialogOf<candlegraph::FbrConfigMo> {
    Q_OBJECT
public:
    FbrConfigDialog(const candlegraph::FbrConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
};

class VpConfigDialog : public ConfigDialogOf<candlegraph::VpConfigMo> {
    Q_OBJECT
public:
    VpConfigDialog(const candlegraph::VpConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
};

class PinBarConfigDialog : public ConfigDialogOf<candlegraph::PinBarConfigMo> {
    Q_OBJECT
public:
    PinBarConfigDialog(const candlegraph::PinBarConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
};

class PglConfigDialog : public ConfigDialogOf<candlegraph::PglConfigMo> {
    Q_OBJECT
public:
    PglConfigDialog(const candlegraph::PglConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
};

class EpiConfigDialog : public ConfigDialogOf<candlegraph::EpiConfigMo> {
    Q_OBJECT
public:
    EpiConfigDialog(const candlegraph::EpiConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
};

class AiTrendConfigDialog : public ConfigDialogOf<candlegraph::AiTrendConfigMo> {
    Q_OBJECT
public:
    AiTrendConfigDialog(const candlegraph::AiTrendConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
};

// One fixed retracement level of the Fibonacci dialog: selected while the record lists it.
class FibonacciLevelRow : public HoverWidget {
    Q_OBJECT
public:
    // The row stores the selected callback, which must not be empty, since calling an empty
    // std::function throws.
    FibonacciLevelRow(int position, double level, std::function<bool()> selected, std::function<void()> onTap,
                      QWidget* parent = nullptr);
    [[nodiscard]] QString text() const;
    // Asks the callback on each call, so the answer follows the record without the row being told
    // of a change.
    [[nodiscard]] bool selected() const { return m_selected(); }
    [[nodiscard]] double level() const { return m_level; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_position;
    double m_level;
    // The row's only link to the selection; whatever it captures must live as long as the row.
    std::function<bool()> m_selected;
};

class AiFibonacciConfigDialog : public ConfigDialogOf<candlegraph::AiFibonacciConfigMo> {
    Q_OBJECT
public:
    // The dialog's own list of levels, in their fixed order.
    static const std::array<double, 9>& fixedLevels();
    AiFibonacciConfigDialog(const candlegraph::AiFibonacciConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
    [[nodiscard]] QList<FibonacciLevelRow*> levelRows() const;
    // Removes the first occurrence of a listed level, appends one that is not listed.
    void toggleLevel(double level);
};

class AiVpcConfigDialog : public ConfigDialogOf<candlegraph::AiVpcConfigMo> {
    Q_OBJECT
public:
    AiVpcConfigDialog(const candlegraph::AiVpcConfigMo& record, Confirm confirm, QWidget* parent = nullptr);
};

} // namespace app::indicators
