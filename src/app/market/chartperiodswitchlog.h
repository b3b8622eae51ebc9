#pragma once

#include "app/market/klinevariety.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace app {

// The groups of the period-switch trace; a preset switches groups on.
enum class ChartPeriodSwitchLogGroup {
    periodSwitch,
    socketCallback,
    socketLayer,
    subscription,
    store,
    sessionIndicator,
    legacy,
    layoutCore,
    layoutSp,
    panel,
    uiSetData,
    modeSwitch,
    chartHostSingle,
    crossPanel,
};

enum class ChartPeriodSwitchLogPreset { off, chartHostStep1, chartHostStep25, crossPanel };

// The period-switch trace of the chart side: one line per event, "[ChartPeriodSwitch] " +
// tag + " | " + blank-separated parts, in the app log. Callers call it unconditionally;
// the build's preset decides what is written. This build ships `off`: nothing is written,
// and callers that build long texts ask isTagEnabled() first so nothing is even formed.
class ChartPeriodSwitchLog {
public:
    static constexpr ChartPeriodSwitchLogPreset activePreset = ChartPeriodSwitchLogPreset::off;

    struct StepFields {
        std::optional<QString> fullCode;
        std::optional<int> period;
        std::optional<int> timeType;
        std::optional<QString> holder;
        std::optional<QString> callbackId;
        std::optional<qint64> bars;
        std::optional<bool> accepted;
        std::optional<QString> reason;
    };
    struct PrefFields {
        std::optional<QString> sessionId;
        std::optional<QString> scope;
        std::optional<QString> spKey;
        std::optional<int> period;
        std::optional<QStringList> selectedMain;
        std::optional<QStringList> selectedSecondary;
        std::optional<bool> hasSpKey;
        std::optional<QString> symbol;
        std::optional<QString> layoutType;
        std::optional<double> panelW;
        std::optional<double> panelH;
        std::optional<double> screenH;
        std::optional<int> secCount;
        std::optional<double> mainMiniH;
        std::optional<double> estSecH;
    };
    struct FocusFields {
        std::optional<QString> msg;
        std::optional<QString> symbolUtil;
    };
    struct ModeFields {
        std::optional<QString> layoutType;
        std::optional<QString> trigger;
        std::optional<int> count;
        std::optional<QString> detail;
    };
    struct ChromeFields {
        std::optional<QString> sessionId;
        std::optional<bool> showCrossInfoPanel;
        std::optional<bool> orderExpanded;
        std::optional<bool> isOrderExist;
        std::optional<bool> hasGdIndicator;
        std::optional<int> period;
        std::optional<QString> tabLabel;
    };
    struct CrossFields {
        std::optional<bool> prevGlobal;
        std::optional<bool> prevSession;
        std::optional<bool> globalValue;
    };
    // The panel geometry verdict: minimum main height 0.3 R, estimated pane height
    // (H - 0.3 R) / n.
    struct Geometry {
        double mainMinH = 0;
        double estSecH = 0;
        QString verdict;
    };

    // The tag's group; none for a tag of no group (always enabled while the trace is on).
    [[nodiscard]] static std::optional<ChartPeriodSwitchLogGroup> groupOf(const QString& tag);
    [[nodiscard]] static QStringList tagsOf(ChartPeriodSwitchLogGroup group);
    [[nodiscard]] static bool isTagEnabled(const QString& tag);

    static void step(const QString& tag, const QString& message, const StepFields& f = {});
    static void pref(const QString& message, const QString& tag, const PrefFields& f = {});
    static void beginSwitch(int currentPeriod, const QString& fullCode, int newPeriod);
    static void layoutFocusPromote(int focusIndex, const std::optional<QString>& focusSessionId,
                                   const std::optional<QString>& focusSymbol, const QString& phase,
                                   const std::optional<QString>& pool0SessionId,
                                   const std::optional<QString>& pool0Symbol, const QString& source,
                                   const FocusFields& f = {});
    static void modeSwitch(const QString& direction, qint64 elapsedMs, const QString& phase, const QString& tag,
                           int traceNumber, const ModeFields& f = {});
    static void singleChrome(const QString& message, const std::optional<QString>& symbol, const QString& tag,
                             const ChromeFields& f = {});
    static void crossPanel(const QString& phase, const std::optional<QString>& sessionId, bool value,
                           const CrossFields& f = {});
    static void panelFocus(int columnIndex, bool focused, const QString& sessionId, const QString& source,
                           const std::optional<QString>& symbol);
    static void panelDetailTap(int columnIndex, const QString& sessionId, const QString& symbol);
    static void multiTopBar(int focusIndex, const QString& focusSymbol, const QString& prevTrade);
    static Geometry panelGeometry(double referenceH, double panelH, double panelW, double screenH, int secCount,
                                  const QStringList& secNames, const QString& sessionId, const QString& symbol);

    [[nodiscard]] static Geometry geometryVerdict(double referenceH, double panelH, int secCount);
    [[nodiscard]] static QString periodLabel(int period);
    [[nodiscard]] static QString describeVarieties(const QList<KLineVariety>& varieties);
    template <class T, class Test, class Name>
    [[nodiscard]] static QStringList selectedIndicatorNames(const QList<T>& list, Test test, Name name)
    {
        QStringList out;
        for (const T& e : list)
            if (test(e))
                out << name(e);
        return out;
    }

    // Tests: another preset than the build's (none puts the build's back), applied anew.
    static void overridePresetForTests(std::optional<ChartPeriodSwitchLogPreset> preset);
    [[nodiscard]] static int switchNumber();
    [[nodiscard]] static int eventNumber();

private:
    friend class ChartModeSwitchTrace;
    static void ensurePresetApplied();
    static void log(const QString& tag, const QString& text);
    static QString nextEvent();
};

// Times a switch between chart layouts until the next painted frame, through the trace's
// modeSwitch group. Does nothing while the trace is off or the group is not enabled.
class ChartModeSwitchTrace {
public:
    struct BeginFields {
        std::optional<QString> layoutType;
    };
    struct PhaseFields {
        std::optional<int> count;
        std::optional<QString> detail;
    };

    static void begin(const QString& direction, const QString& trigger, const BeginFields& f = {});
    static void phase(const QString& name, const PhaseFields& f = {});
    // After the next paint of the window (at once when there is none): "frame_painted",
    // then end(pendingEndDetail) when that is set.
    static void scheduleFramePainted(QWidget* window = nullptr);
    static void end(const QString& detail);

    [[nodiscard]] static bool isRunning();
    [[nodiscard]] static int traceNumber();
    static std::optional<QString> pendingEndDetail;

private:
    [[nodiscard]] static bool active();
};

} // namespace app
