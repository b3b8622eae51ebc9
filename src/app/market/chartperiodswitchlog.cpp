/*
 * Writes tagged trace lines about chart switching, layout and panels, filtered by a preset. An
 * emitting method first asks isTagEnabled, which applies the preset on first use and looks up the
 * tag's group; then it gathers "name=value" parts and passes the joined line to log.
 * ChartModeSwitchTrace adds a timed trace on top: begin starts a stopwatch, phase reports against
 * it, and end reports and clears it. The preset, the counters and the stopwatch live in one shared
 * TraceState, so event numbers run across both classes.
 */
#include "app/market/chartperiodswitchlog.h"

#include "app/market/logtext.h"
#include "corekit/logutils.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace app {
namespace {

using Group = ChartPeriodSwitchLogGroup;
using Preset = ChartPeriodSwitchLogPreset;

// The tag list is a view onto an array that lives as long as the row initialised with it. Rows are
// therefore to be written in place in kGroups; one assigned later from a braced list would be left
// pointing at a dead array.
struct GroupRow {
    Group group;
    std::initializer_list<const char*> tags;
};

// The one place where tags are put into groups: tagTable inverts it for lookups and tagsOf scans
// it. A tag belongs in a single row, because with two the later row would win in groupOf while
// tagsOf listed it under both. Leaving a tag out does not silence it, since isTagEnabled lets
// unlisted tags through.
const GroupRow kGroups[] = {
    {Group::periodSwitch, {"BEGIN", "PANEL_TOOLBAR", "CHANGED_PERIOD", "TIMER_FIRE", "FETCH_KLINE", "GET_KLINE",
                           "CALLBACK_GET_KLINE", "SYMBOL_SWITCH", "TOOLBAR_PERIOD_SYNC", "TOOLBAR", "RESUME_SMART_SKIP",
                           "RESUME_SOFT_SYNC"}},
    {Group::socketCallback, {"CB_FIRST_KLINE", "CB_HIST_FILE", "CB_HANDLE_HIST"}},
    {Group::socketLayer, {"SOCKET_REQ", "SOCKET_FIRST_KLINE", "SOCKET_HIST_FILE"}},
    {Group::subscription, {"MGR_UPDATE", "MGR_FLUSH", "MGR_REMOVE", "MGR_PRUNE", "RECREATE_CALLBACK"}},
    {Group::store, {"STORE_LOAD_PERIOD", "STORE_SAVE_PERIOD", "STORE_LOAD_PRIMARY", "STORE_SAVE_PRIMARY",
                    "STORE_LOAD_SECONDARY", "STORE_SAVE_SECONDARY", "SEED_COLUMN_TO_GLOBAL", "SEED_GLOBAL_TO_COLUMN"}},
    {Group::sessionIndicator, {"SESSION_FROM_PREFS", "SESSION_APPLY_PRIMARY", "SESSION_APPLY_SECONDARY",
                               "SESSION_SEED_IND", "IND_POP_GET", "IND_POP_TOGGLE", "IND_POP_SAVE", "IND_POP_SCOPE",
                               "IND_MGR_APPLY", "IND_MGR_LOAD_PARAMS", "IND_MGR_SAVE_PARAM", "IND_MGR_TOGGLE"}},
    {Group::legacy, {"CHART_FOCUS_HANDOFF", "DETAIL_ENTRY_LITE", "PANEL_DETAIL_ENTER", "DETAIL_RETURN_SYNC",
                     "CHART_PAGE_SUSPEND", "MULTI_COL_SP"}},
    {Group::layoutCore, {"LAYOUT_MODE", "LAYOUT_TYPE", "LAYOUT_FOCUS_PROMOTE", "LAYOUT_SYMBOL_SEED", "LIST_PICK_MULTI",
                         "LIST_PICK_SINGLE", "CHART_HOST_GRID_GEOMETRY", "CHART_HOST_DEV", "MULTI_LAYOUT_GEOMETRY",
                         "MULTI_GLOBAL_SETTINGS", "MULTI_DEV_PAGE", "MULTI_TOP_BAR", "PANEL_SYMBOL_PICK",
                         "PANEL_SYMBOL_CHANGE"}},
    {Group::layoutSp, {"LAYOUT_SP_SAVE", "LAYOUT_SP_LOAD"}},
    {Group::panel, {"PANEL_LOAD", "PANEL_DISPOSE", "PANEL_GEOMETRY", "PANEL_FOCUS", "PANEL_DETAIL_TAP", "PANEL_SEED_PERIOD",
                    "PANEL_QUOTE", "KLINE_DISPOSE"}},
    {Group::uiSetData, {"UI_SET_DATA"}},
    {Group::modeSwitch, {"MODE_SWITCH_BEGIN", "MODE_SWITCH_PHASE", "MODE_SWITCH_END", "MODE_SWITCH_PROFILE"}},
    {Group::chartHostSingle, {"SINGLE_CROSS_PANEL", "SINGLE_ORDER_UI", "SINGLE_TAB", "SINGLE_SESSION"}},
    {Group::crossPanel, {"CROSS_PANEL"}},
};

const QHash<QString, Group>& tagTable()
{
    // Filled once, on the first call, and only read afterwards.
    static const QHash<QString, Group> table = [] {
        QHash<QString, Group> t;
        for (const GroupRow& row : kGroups)
            for (const char* tag : row.tags)
                t.insert(QString::fromLatin1(tag), row.group);
        return t;
    }();
    return table;
}

// The state shared by ChartPeriodSwitchLog and ChartModeSwitchTrace. The filter fields are filled
// by ensurePresetApplied, so code that reads them directly has to call it first.
struct TraceState {
    // Takes precedence over activePreset while it holds a value.
    std::optional<Preset> overridden;
    bool applied = false;
    bool on = false;
    QSet<int> enabled; // groups
    // Rises only when beginSwitch gets past the filter, and is printed by step.
    int switchNumber = 0;
    // The last event number given out; beginSwitch sets it back to 0.
    int eventNumber = 0;
    // ChartModeSwitchTrace
    int traceNumber = 0;
    // Its presence is what marks a mode-switch trace as running.
    std::optional<QElapsedTimer> stopwatch;
    // Kept from begin so that later phases and the end can repeat it.
    std::optional<QString> direction;
};
// A local static is constructed on first use, so the state is ready even for a call made during
// static initialisation elsewhere.
TraceState& state()
{
    static TraceState s;
    return s;
}

using logtext::boolText;
// Rounds rather than cuts off: 123.6 becomes "124".
QString noDecimals(double v) { return QString::number(v, 'f', 0); }

// Gives both the label and the raw number: 4 becomes "period=1H(4)", and a number without a label,
// such as 99, becomes "period=p99(99)".
QString periodPart(int period)
{
    return QStringLiteral("period=") + ChartPeriodSwitchLog::periodLabel(period) + QLatin1Char('(')
        + QString::number(period) + QLatin1Char(')');
}

// "name=value" when the value is given.
template <class T, class F>
void addIf(QStringList& parts, const char* name, const std::optional<T>& v, F text)
{
    // The name carries its own "=". An absent value adds nothing, while an empty text that is
    // present still shows as "holder=", so the two can be told apart in the log.
    if (v)
        parts << QLatin1String(name) + text(*v);
}
QString same(const QString& s) { return s; }
QString num(qint64 v) { return QString::number(v); }

} // namespace

// Matches the exact, case-sensitive tag. An empty result means the tag is unlisted, which
// isTagEnabled treats as allowed rather than refused.
std::optional<ChartPeriodSwitchLogGroup> ChartPeriodSwitchLog::groupOf(const QString& tag)
{
    auto it = tagTable().constFind(tag);
    if (it == tagTable().constEnd())
        return std::nullopt;
    return it.value();
}

// Returns the tags in table order, or an empty list for a group with no row.
QStringList ChartPeriodSwitchLog::tagsOf(ChartPeriodSwitchLogGroup group)
{
    QStringList out;
    for (const GroupRow& row : kGroups)
        if (row.group == group)
            for (const char* tag : row.tags)
                out << QString::fromLatin1(tag);
    return out;
}

void ChartPeriodSwitchLog::ensurePresetApplied()
{
    TraceState& s = state();
    // The preset is worked out once. Later calls return here until overridePresetForTests clears
    // the flag.
    if (s.applied)
        return;
    s.applied = true;
    // The off case assigns no groups, so this is what empties a set left by an earlier preset.
    s.enabled.clear();
    // None of these presets enables socketCallback, socketLayer, store or legacy, so tags of those
    // groups stay silent under all four.
    switch (s.overridden.value_or(activePreset)) {
    case Preset::off:
        s.on = false;
        break;
    case Preset::chartHostStep1:
        s.on = true;
        s.enabled = {int(Group::modeSwitch), int(Group::layoutCore), int(Group::layoutSp), int(Group::subscription),
                     int(Group::panel), int(Group::periodSwitch), int(Group::sessionIndicator), int(Group::uiSetData)};
        break;
    case Preset::chartHostStep25:
        s.on = true;
        s.enabled = {int(Group::modeSwitch), int(Group::layoutCore), int(Group::chartHostSingle)};
        break;
    case Preset::crossPanel:
        s.on = true;
        s.enabled = {int(Group::crossPanel)};
        break;
    }
}

bool ChartPeriodSwitchLog::isTagEnabled(const QString& tag)
{
    ensurePresetApplied();
    const TraceState& s = state();
    // MODE_SWITCH_PROFILE is refused even when its group, modeSwitch, is enabled.
    if (!s.on || tag == QLatin1String("MODE_SWITCH_PROFILE"))
        return false;
    const auto group = groupOf(tag);
    // With logging on, a tag without a group passes. Under the crossPanel preset, "CROSS_PANEL"
    // and an unlisted "FOO" pass, while "BEGIN" does not because its group is not in the set.
    return !group || s.enabled.contains(int(*group));
}

// Does no filtering of its own; the methods here check isTagEnabled before they call it.
void ChartPeriodSwitchLog::log(const QString& tag, const QString& text)
{
    corekit::LogUtils::i(QStringLiteral("[ChartPeriodSwitch] ") + tag + QStringLiteral(" | ") + text);
}

// Each call uses up a number, so the emitting methods call it only after the filter has passed and
// at most once per line. Refused lines thus leave no gaps.
QString ChartPeriodSwitchLog::nextEvent() { return QStringLiteral("evt=#") + QString::number(++state().eventNumber); }

// Ties a line to the switch last begun. In switch 3, as its second event, with period 4, 200 bars
// and the message "done", the text is "switch=#3 evt=#2 period=1H(4) bars=200 done".
void ChartPeriodSwitchLog::step(const QString& tag, const QString& message, const StepFields& f)
{
    if (!isTagEnabled(tag))
        return;
    QStringList parts{QStringLiteral("switch=#") + QString::number(state().switchNumber), nextEvent()};
    addIf(parts, "fullCode=", f.fullCode, same);
    if (f.period)
        parts << periodPart(*f.period);
    addIf(parts, "timeType=", f.timeType, num);
    addIf(parts, "holder=", f.holder, same);
    addIf(parts, "callbackId=", f.callbackId, same);
    addIf(parts, "bars=", f.bars, num);
    addIf(parts, "accepted=", f.accepted, boolText);
    addIf(parts, "reason=", f.reason, same);
    parts << message;
    log(tag, parts.join(QLatin1Char(' ')));
}

// Like step, but without the switch number, so a line can be placed within a switch only by its
// position in the log and its event number.
void ChartPeriodSwitchLog::pref(const QString& message, const QString& tag, const PrefFields& f)
{
    if (!isTagEnabled(tag))
        return;
    QStringList parts{nextEvent()};
    // A present but empty list prints as "main=[]", while an absent one prints nothing; two names
    // give "main=[A,B]".
    auto names = [](const QStringList& l) { return QLatin1Char('[') + l.join(QLatin1Char(',')) + QLatin1Char(']'); };
    addIf(parts, "sessionId=", f.sessionId, same);
    addIf(parts, "scope=", f.scope, same);
    addIf(parts, "spKey=", f.spKey, same);
    if (f.period)
        parts << periodPart(*f.period);
    addIf(parts, "main=", f.selectedMain, names);
    addIf(parts, "sec=", f.selectedSecondary, names);
    addIf(parts, "hasSpKey=", f.hasSpKey, boolText);
    addIf(parts, "symbol=", f.symbol, same);
    addIf(parts, "layout=", f.layoutType, same);
    addIf(parts, "panelW=", f.panelW, noDecimals);
    addIf(parts, "panelH=", f.panelH, noDecimals);
    addIf(parts, "screenH=", f.screenH, noDecimals);
    addIf(parts, "secCount=", f.secCount, num);
    addIf(parts, "mainMiniH=", f.mainMiniH, noDecimals);
    // One decimal is kept because geometryVerdict compares this height with 8: a value of 7.6
    // would otherwise show as 8 beside a warning.
    addIf(parts, "estSecH=", f.estSecH, [](double v) { return QString::number(v, 'f', 1); });
    parts << message;
    log(tag, parts.join(QLatin1Char(' ')));
}

void ChartPeriodSwitchLog::beginSwitch(int currentPeriod, const QString& fullCode, int newPeriod)
{
    // The filter comes before the counters, so with BEGIN disabled the switch number stands still
    // and the event number is not reset.
    if (!isTagEnabled(QStringLiteral("BEGIN")))
        return;
    TraceState& s = state();
    ++s.switchNumber;
    // Makes events count from 1 within each switch. The BEGIN line itself carries no event number,
    // so the first step after it prints "evt=#1".
    s.eventNumber = 0;
    // Each arg() call fills the lowest markers still left, so the calls must follow the order of
    // the text. Switch 3 from period 4 to 2 on code X gives "switch=#3 fullCode=X 1H(4) -> 5分(2)".
    log(QStringLiteral("BEGIN"), QStringLiteral("switch=#%1 fullCode=%2 %3(%4) -> %5(%6)")
                                     .arg(s.switchNumber)
                                     .arg(fullCode, periodLabel(currentPeriod))
                                     .arg(currentPeriod)
                                     .arg(periodLabel(newPeriod))
                                     .arg(newPeriod));
}

// The session id comes before the symbol in the parameters but after it in the printed line, for
// the focus pair and the pool0 pair alike. All four are optional texts, so swapped arguments would
// compile.
void ChartPeriodSwitchLog::layoutFocusPromote(int focusIndex, const std::optional<QString>& focusSessionId,
                                              const std::optional<QString>& focusSymbol, const QString& phase,
                                              const std::optional<QString>& pool0SessionId,
                                              const std::optional<QString>& pool0Symbol, const QString& source,
                                              const FocusFields& f)
{
    const QString tag = QStringLiteral("LAYOUT_FOCUS_PROMOTE");
    if (!isTagEnabled(tag))
        return;
    QStringList parts{nextEvent(), QStringLiteral("phase=") + phase, QStringLiteral("focusIndex=") + num(focusIndex)};
    addIf(parts, "focusSymbol=", focusSymbol, same);
    addIf(parts, "focusSessionId=", focusSessionId, same);
    addIf(parts, "pool0Symbol=", pool0Symbol, same);
    addIf(parts, "pool0SessionId=", pool0SessionId, same);
    addIf(parts, "symbolUtil=", f.symbolUtil, same);
    parts << QStringLiteral("source=") + source;
    // The free message goes last and without a name, as in step and pref.
    if (f.msg)
        parts << *f.msg;
    log(tag, parts.join(QLatin1Char(' ')));
}

// Only formats: direction, elapsed time and trace number come from the caller, and the event
// counter is the one piece of state it changes. That counter is shared with step, so a beginSwitch
// during a trace restarts the event numbers in the trace's lines too.
void ChartPeriodSwitchLog::modeSwitch(const QString& direction, qint64 elapsedMs, const QString& phase,
                                      const QString& tag, int traceNumber, const ModeFields& f)
{
    if (!isTagEnabled(tag))
        return;
    QStringList parts{QStringLiteral("trace=#") + num(traceNumber), nextEvent(), QStringLiteral("dir=") + direction,
                      QStringLiteral("phase=") + phase, QStringLiteral("elapsedMs=") + num(elapsedMs)};
    addIf(parts, "layout=", f.layoutType, same);
    addIf(parts, "trigger=", f.trigger, same);
    addIf(parts, "count=", f.count, num);
    addIf(parts, "detail=", f.detail, same);
    log(tag, parts.join(QLatin1Char(' ')));
}

// The caller picks the tag, and with it the preset that lets the line through: tags of the
// chartHostSingle group pass under chartHostStep25 but not under the other three presets.
void ChartPeriodSwitchLog::singleChrome(const QString& message, const std::optional<QString>& symbol,
                                        const QString& tag, const ChromeFields& f)
{
    if (!isTagEnabled(tag))
        return;
    QStringList parts{nextEvent()};
    addIf(parts, "symbol=", symbol, same);
    addIf(parts, "sessionId=", f.sessionId, same);
    addIf(parts, "showCross=", f.showCrossInfoPanel, boolText);
    addIf(parts, "orderExpanded=", f.orderExpanded, boolText);
    addIf(parts, "isOrderExist=", f.isOrderExist, boolText);
    addIf(parts, "hasGd=", f.hasGdIndicator, boolText);
    if (f.period)
        parts << periodPart(*f.period);
    addIf(parts, "tab=", f.tabLabel, same);
    parts << message;
    log(tag, parts.join(QLatin1Char(' ')));
}

// An earlier value the caller did not supply is left out of the line, so a missing "prevSession="
// means not given rather than false. Of the four presets only crossPanel lets this tag through.
void ChartPeriodSwitchLog::crossPanel(const QString& phase, const std::optional<QString>& sessionId, bool value,
                                      const CrossFields& f)
{
    const QString tag = QStringLiteral("CROSS_PANEL");
    if (!isTagEnabled(tag))
        return;
    QStringList parts{nextEvent(), QStringLiteral("phase=") + phase, QStringLiteral("value=") + boolText(value)};
    addIf(parts, "prevGlobal=", f.prevGlobal, boolText);
    addIf(parts, "prevSession=", f.prevSession, boolText);
    addIf(parts, "global=", f.globalValue, boolText);
    addIf(parts, "sessionId=", sessionId, same);
    log(tag, parts.join(QLatin1Char(' ')));
}

// The symbol is the one optional part, so a line without "symbol=" comes from a caller that passed
// none.
void ChartPeriodSwitchLog::panelFocus(int columnIndex, bool focused, const QString& sessionId, const QString& source,
                                      const std::optional<QString>& symbol)
{
    const QString tag = QStringLiteral("PANEL_FOCUS");
    if (!isTagEnabled(tag))
        return;
    QStringList parts{nextEvent(), QStringLiteral("sessionId=") + sessionId, QStringLiteral("columnIndex=") + num(columnIndex),
                      QStringLiteral("isFocused=") + boolText(focused)};
    addIf(parts, "symbol=", symbol, same);
    parts << QStringLiteral("source=") + source;
    log(tag, parts.join(QLatin1Char(' ')));
}

void ChartPeriodSwitchLog::panelDetailTap(int columnIndex, const QString& sessionId, const QString& symbol)
{
    const QString tag = QStringLiteral("PANEL_DETAIL_TAP");
    if (!isTagEnabled(tag))
        return;
    log(tag, QStringList{nextEvent(), QStringLiteral("sessionId=") + sessionId,
                         QStringLiteral("columnIndex=") + num(columnIndex), QStringLiteral("symbol=") + symbol}
                 .join(QLatin1Char(' ')));
}

// Takes no event number, unlike the other emitting methods, so its lines do not advance the
// counter that the surrounding lines print.
void ChartPeriodSwitchLog::multiTopBar(int focusIndex, const QString& focusSymbol, const QString& prevTrade)
{
    const QString tag = QStringLiteral("MULTI_TOP_BAR");
    if (!isTagEnabled(tag))
        return;
    log(tag, QStringList{QStringLiteral("phase=controller_changed"), QStringLiteral("focusIndex=") + num(focusIndex),
                         QStringLiteral("focusSymbol=") + focusSymbol, QStringLiteral("prevTrade=") + prevTrade}
                 .join(QLatin1Char(' ')));
}

// Reserves 30% of the reference height for the main chart and splits the rest among the secondary
// ones. With referenceH 1000 the reserve is 300; for two secondaries, panelH 400 leaves 50 each
// and is ok, 310 leaves 5 and gives "WARN sec_tiny", and 290 leaves -5 and gives "WARN
// sec_invisible".
ChartPeriodSwitchLog::Geometry ChartPeriodSwitchLog::geometryVerdict(double referenceH, double panelH, int secCount)
{
    Geometry g;
    g.mainMinH = 0.3 * referenceH;
    // Returning here also keeps a count of 0 out of the division below.
    if (secCount < 1) {
        g.verdict = QStringLiteral("ok");
        return g;
    }
    g.estSecH = (panelH - g.mainMinH) / secCount;
    // The limit is inclusive: a height of exactly 8 is still ok.
    const bool tall = g.estSecH >= 8;
    if (panelH > g.mainMinH)
        g.verdict = tall ? QStringLiteral("ok") : QStringLiteral("WARN sec_tiny");
    else
        g.verdict = tall ? QStringLiteral("WARN sec_squeezed") : QStringLiteral("WARN sec_invisible");
    return g;
}

// Works out and returns the verdict whether or not the tag is enabled; only the log line depends
// on the filter. The result rests on secCount, while secNames is just printed.
ChartPeriodSwitchLog::Geometry ChartPeriodSwitchLog::panelGeometry(double referenceH, double panelH, double panelW,
                                                                   double screenH, int secCount,
                                                                   const QStringList& secNames,
                                                                   const QString& sessionId, const QString& symbol)
{
    const Geometry g = geometryVerdict(referenceH, panelH, secCount);
    PrefFields f;
    f.sessionId = sessionId;
    f.symbol = symbol;
    f.panelW = panelW;
    f.panelH = panelH;
    f.screenH = screenH;
    f.secCount = secCount;
    f.mainMiniH = g.mainMinH;
    f.estSecH = g.estSecH;
    f.selectedSecondary = secNames;
    pref(g.verdict, QStringLiteral("PANEL_GEOMETRY"), f);
    return g;
}

// The numbers are codes with gaps, not durations, so they cannot be compared to order periods: 13
// stands for 10 minutes and 3 for 30. A code outside the table falls back to its number, as in
// "p9".
QString ChartPeriodSwitchLog::periodLabel(int period)
{
    switch (period) {
    case 1: return QStringLiteral("1分");
    case 2: return QStringLiteral("5分");
    case 3: return QStringLiteral("30分");
    case 4: return QStringLiteral("1H");
    case 5: return QStringLiteral("日K");
    case 6: return QStringLiteral("周K");
    case 7: return QStringLiteral("月K");
    case 13: return QStringLiteral("10分");
    case 14: return QStringLiteral("15分");
    case 16: return QStringLiteral("2H");
    case 18: return QStringLiteral("4H");
    case 19: return QStringLiteral("6H");
    case 20: return QStringLiteral("8H");
    case 21: return QStringLiteral("12H");
    case 22: return QStringLiteral("分时");
    case 220: return QStringLiteral("当日分时");
    default: return QStringLiteral("p") + QString::number(period);
    }
}

QString ChartPeriodSwitchLog::describeVarieties(const QList<KLineVariety>& varieties)
{
    if (varieties.isEmpty())
        return QStringLiteral("(empty)");
    QStringList items;
    // The period is appended as its raw number, not its label: a key K with period 5 gives "K:p5",
    // and without a period just "K".
    for (const KLineVariety& v : varieties)
        items << (v.period ? v.socketKey() + QStringLiteral(":p") + QString::number(*v.period) : v.socketKey());
    return items.join(QLatin1Char(','));
}

// An empty preset goes back to activePreset. Clearing the applied flag makes the next check work
// out the filter again, and a running trace is dropped without an end line. The counters keep
// their values, so a test should compare differences rather than absolute numbers.
void ChartPeriodSwitchLog::overridePresetForTests(std::optional<ChartPeriodSwitchLogPreset> preset)
{
    TraceState& s = state();
    s.overridden = preset;
    s.applied = false;
    s.stopwatch.reset();
    s.direction.reset();
}

int ChartPeriodSwitchLog::switchNumber() { return state().switchNumber; }
int ChartPeriodSwitchLog::eventNumber() { return state().eventNumber; }

// ---- ChartModeSwitchTrace

std::optional<QString> ChartModeSwitchTrace::pendingEndDetail;

// Asks for the group rather than a tag, and so applies the preset itself before it reads the
// state.
bool ChartModeSwitchTrace::active()
{
    ChartPeriodSwitchLog::ensurePresetApplied();
    const TraceState& s = state();
    return s.on && s.enabled.contains(int(Group::modeSwitch));
}

bool ChartModeSwitchTrace::isRunning() { return state().stopwatch.has_value(); }
int ChartModeSwitchTrace::traceNumber() { return state().traceNumber; }

void ChartModeSwitchTrace::begin(const QString& direction, const QString& trigger, const BeginFields& f)
{
    // When inactive, no stopwatch is started by this call and no trace number is used up.
    if (!active())
        return;
    TraceState& s = state();
    ++s.traceNumber;
    // A begin during a running trace replaces the stopwatch, so the earlier trace gets no end line
    // and the new one counts from zero.
    s.stopwatch.emplace();
    s.stopwatch->start();
    s.direction = direction;
    ChartPeriodSwitchLog::ModeFields m;
    m.layoutType = f.layoutType;
    m.trigger = trigger;
    ChartPeriodSwitchLog::modeSwitch(direction, 0, QStringLiteral("begin"), QStringLiteral("MODE_SWITCH_BEGIN"),
                                     s.traceNumber, m);
}

void ChartModeSwitchTrace::phase(const QString& name, const PhaseFields& f)
{
    TraceState& s = state();
    if (!active() || !s.stopwatch)
        return;
    ChartPeriodSwitchLog::ModeFields m;
    m.detail = f.detail;
    m.count = f.count;
    // The time is measured from begin, not from the previous phase: phases reached after 40 and
    // 100 ms print 40 and 100.
    ChartPeriodSwitchLog::modeSwitch(s.direction.value_or(QStringLiteral("?")), s.stopwatch->elapsed(), name,
                                     QStringLiteral("MODE_SWITCH_PHASE"), s.traceNumber, m);
}

namespace {

// Waits for one paint of the window, then runs the step once.
class NextPaint : public QObject {
public:
    // The window becomes the parent and so owns this object. If the window is destroyed before it
    // paints, the filter goes with it and the step does not run.
    NextPaint(QWidget* window, std::function<void()> step) : QObject(window), m_step(std::move(step))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The exchange below empties m_step, so a second paint that arrives before the deferred
        // deletion does not run the step again. The timer is bound to the window and is dropped if
        // the window dies first.
        if (event->type() == QEvent::Paint && m_step) {
            // After the paint itself has run.
            QTimer::singleShot(0, watched, std::exchange(m_step, {}));
            // Deletion is deferred because this object's own eventFilter is still running.
            deleteLater();
        }
        // Returning false lets the window handle the event as usual; the filter only watches.
        return false;
    }

private:
    std::function<void()> m_step;
};

} // namespace

void ChartModeSwitchTrace::scheduleFramePainted(QWidget* window)
{
    if (!active() || !state().stopwatch)
        return;
    auto step = [] {
        // The trace may have ended between scheduling and painting, so the stopwatch is checked
        // again.
        if (!state().stopwatch)
            return;
        // This must come before end, which clears the stopwatch and would make phase return
        // without a line.
        phase(QStringLiteral("frame_painted"));
        // A detail left in pendingEndDetail asks this step to close the trace. The exchange clears
        // it first, so it is used once; without one, the trace keeps running until end is called.
        if (pendingEndDetail)
            end(*std::exchange(pendingEndDetail, std::nullopt));
    };
    // With a window the step waits for its next paint; without one it runs when control returns to
    // the event loop, whether or not something was painted.
    if (window)
        new NextPaint(window, step);
    else
        QTimer::singleShot(0, QCoreApplication::instance(), step);
}

void ChartModeSwitchTrace::end(const QString& detail)
{
    TraceState& s = state();
    if (!active() || !s.stopwatch)
        return;
    ChartPeriodSwitchLog::ModeFields m;
    m.detail = detail;
    ChartPeriodSwitchLog::modeSwitch(s.direction.value_or(QStringLiteral("?")), s.stopwatch->elapsed(),
                                     QStringLiteral("end"), QStringLiteral("MODE_SWITCH_END"), s.traceNumber, m);
    // Cleared only after the line above has read the elapsed time and direction. A second end then
    // returns early, while traceNumber still reports the finished trace.
    s.stopwatch.reset();
    s.direction.reset();
}

} // namespace app
