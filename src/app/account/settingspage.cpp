/*
 * Builds the settings page: a column of switch and arrow rows, QR pictures and a licence footer.
 * Saved values are read first and each row is built with a callback; a plain switch then updates
 * its member, the store and the usage log, while autostart goes through the platform and the
 * wallpaper through its service. Rows and switches are kept in maps under their label, which is
 * how notifications and later results find the switch to move. Resizing sets the column width
 * first and then the minimum height the wrapped footer needs.
 */
#include "app/account/settingspage.h"

#include "app/account/aboutpage.h"
#include "app/account/accounthttp.h"
#include "app/account/accountui.h"
#include "app/account/openwebviewmag.h"
#include "app/core/collectdatamag.h"
#include "app/core/neighbours.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/toastsink.h"
#include "platform/autostart.h"
#include "platform/platform.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/controls/smartselectabletext.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/sidepanels.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTextDocument>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

using corekit::LocalStorageUtil;

// One opener shared by all settings pages. It is empty until setFeedbackOpener() fills it, and the
// feedback row tests for that at each tap.
SettingsPage::FeedbackOpener& feedbackOpener()
{
    static SettingsPage::FeedbackOpener f;
    return f;
}

// The fallback applies when the store has no boolean for the key, so each caller decides what a
// first start shows.
bool storedBool(const char* key, bool fallback)
{
    return LocalStorageUtil::getBool(QString::fromLatin1(key)).value_or(fallback);
}

void infoToast(const QString& text) { corekit::ToastSink::show(corekit::ToastKind::Info, text); }

// This text is also the key of the switch in m_switches and the name in the usage log. The lookups
// below work only while they use the same text as the row.
const QString kWallpaperLabel = QStringLiteral("启动桌面壁纸");

// One QR picture and its caption.
QWidget* qrItem(const QString& svg, const QString& caption, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(new accountui::Icon(svg, {}, QSize(72, 72), std::nullopt, w), 0, Qt::AlignHCenter);
    auto* l = new QLabel(caption, w);
    l->setFont(FontTable::uiFont(12, 400));
    // As the footer: on the dark ground the low role falls under 3:1, so a step up.
    SkinMgr::follow(l, [l] {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::isDark() ? SkinMgr::onSurface() : SkinMgr::onSurfaceLow());
        l->setPalette(pal);
    });
    // captions() finds the labels by this name, so the two have to change together.
    l->setObjectName(QStringLiteral("qrCaption"));
    l->setAlignment(Qt::AlignCenter);
    col->addWidget(l, 0, Qt::AlignHCenter);
    return w;
}

} // namespace

// ---------------------------------------------------------------- SettingsQrcView

SettingsQrcView::SettingsQrcView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsQrcView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const std::pair<const char*, const char*> items[] = {
        {"assets/svg/qr_social.svg", "官方公众号"},
        {"assets/svg/qr_app_news.svg", "Quvio资讯 App"},
        {"assets/svg/qr_app_market.svg", "Quvio行情 App"},
        {"assets/svg/qr_app_calendar.svg", "Quvio日历 App"},
    };
    // Equal space between the items and at both ends.
    row->addStretch(1);
    for (const auto& [svg, caption] : items) {
        row->addWidget(qrItem(QString::fromLatin1(svg), QString::fromUtf8(caption), this));
        row->addStretch(1);
    }
}

QStringList SettingsQrcView::captions() const
{
    QStringList out;
    for (auto* l : findChildren<QLabel*>(QStringLiteral("qrCaption")))
        out << l->text();
    return out;
}

// ---------------------------------------------------------------- SettingsBottomView

QString SettingsBottomView::noticeLine() { return QStringLiteral("© Quvio 版权所有，未经许可不得转载"); }

// The order matters: rebuild() places entries 0 to 3 by index and puts that index in each link,
// and openEntry() turns it back into an entry. A further entry stays invisible until rebuild()
// places it too.
QList<SettingsBottomView::Entry> SettingsBottomView::entries()
{
    const QString base = AccountHosts::url(AccountHost::Web, QStringLiteral("/about/licence.html"));
    return {
        {QStringLiteral("增值电信业务经营许可证：示例-000000"), base + QStringLiteral("#telecom")},
        {QStringLiteral("网站备案：示例备案 00000000 号"), base + QStringLiteral("#record")},
        {QStringLiteral("公网安备 00000000000000 号"), base + QStringLiteral("#security")},
        {QStringLiteral("信息服务资格证书：示例-00000"), base + QStringLiteral("#service")},
    };
}

SettingsBottomView::SettingsBottomView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsBottomView"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_text = new SmartSelectableText(QString(), true, std::nullopt, this);
    m_text->setObjectName(QStringLiteral("settingsFooterText"));
    m_text->setTextFormat(Qt::RichText);
    // Added to the flags already set, so the text stays selectable while its links can be clicked.
    m_text->setTextInteractionFlags(m_text->textInteractionFlags() | Qt::LinksAccessibleByMouse);
    // With this on, QLabel would open the link itself and not emit linkActivated; the link holds
    // just an index such as "2", which openEntry() has to resolve.
    m_text->setOpenExternalLinks(false);
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setFont(FontTable::uiFont(12));
    connect(m_text, &QLabel::linkActivated, this, [this](const QString& href) { openEntry(href.toInt()); });
    col->addWidget(m_text);
    SkinMgr::follow(this, [this] { rebuild(); });
    loadEmblem();
}

// Makes the whole footer text afresh from the skin, the width state and the emblem. It runs again
// whenever one of these changes, as the colours and the picture are written into the HTML.
void SettingsBottomView::rebuild()
{
    // Secondary text, alpha kept; on the dark ground the low role falls under 3:1, so a step up.
    const QColor c = SkinMgr::isDark() ? SkinMgr::onSurface() : SkinMgr::onSurfaceLow();
    // The alpha is written with three decimals, so an opacity of 0.6 becomes "0.600".
    const QString css = QStringLiteral("color:rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
    const QList<Entry> es = entries();
    auto entry = [&](int i) {
        // The index goes in first; style and text then go in together, in one pass, so a percent
        // sign in either is not taken for a placeholder.
        return QStringLiteral("<a href=\"%1\" style=\"%2; text-decoration:none\">%3</a>").arg(i).arg(css, es[i].text.toHtmlEscaped());
    };
    const QString gap = QStringLiteral("&nbsp;&nbsp;");
    // Until the picture has loaded, or when loading fails, the line simply has no image.
    const QString emblem =
        m_emblem.isEmpty() ? QString() : QStringLiteral("<img src=\"%1\" width=\"14\" height=\"14\">&nbsp;").arg(m_emblem);
    const QString notice = noticeLine().toHtmlEscaped();
    // The narrow form breaks the line twice, giving three lines: notice with entry 0, entry 1
    // alone, then the emblem with entries 2 and 3. The wide form puts everything in one run.
    const QString html = m_narrow ? notice + gap + entry(0) + QStringLiteral("<br>") + entry(1) + QStringLiteral("<br>") + emblem
                                        + entry(2) + gap + entry(3)
                                  : notice + gap + entry(0) + gap + entry(1) + gap + emblem + entry(2) + gap + entry(3);
    m_text->setText(QStringLiteral("<span style=\"%1\">%2</span>").arg(css, html));
}

// A text document strips the markup and resolves entities, so the result is the text as it is
// read, not the label's HTML.
QString SettingsBottomView::plainText() const
{
    QTextDocument doc;
    doc.setHtml(m_text->text());
    return doc.toPlainText();
}

void SettingsBottomView::loadEmblem()
{
    const QUrl url(AccountHosts::url(AccountHost::Web, QStringLiteral("/assets/img/emblem.svg")));
    // The loader can answer after the view is gone, so the callback tests this pointer before it
    // touches anything.
    QPointer<SettingsBottomView> self(this);
    MyCachedNetworkImage::loader()(url, this, [self](bool ok, QByteArray bytes) {
        QImage img;
        if (!self || !ok || !img.loadFromData(bytes))
            return;
        // Inline, so the picture stays part of the selectable text.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Scaled to fit 28 pixels, twice the 14 at which rebuild() shows it, which keeps it
        // sharper on dense screens.
        img.scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
        self->m_emblem = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        self->rebuild();
    });
}

void SettingsBottomView::setNarrow(bool narrow)
{
    // updateNarrow() calls this at each resize; returning here avoids setting the text again when
    // the state is unchanged.
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    rebuild();
}

void SettingsBottomView::openEntry(int index)
{
    const QList<Entry> es = entries();
    // An index outside the list is ignored, so a bad link opens nothing.
    if (index < 0 || index >= es.size())
        return;
    OpenWebViewMag::instance().launchQuvioWebView(es[index].text, es[index].url, QString());
}

// ---------------------------------------------------------------- SettingsPage

void SettingsPage::setFeedbackOpener(FeedbackOpener opener) { feedbackOpener() = std::move(opener); }

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsPage"));
    // Read before the rows are built, because buildSwitchTile() takes the starting value by copy.
    // With nothing stored, the first three are off and the last two are on.
    m_notify = storedBool("bNewsNotify", false);
    m_sound = storedBool("bNewsSound", false);
    m_wallpaper = storedBool("enableDesktopWallpaper", false);
    m_restore = storedBool("enable_auto_restore_sub_window", true);
    m_ask = storedBool("exit_ask_each_close_enabled", true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    // No parent is given: the scroll area takes ownership in setWidget() below, once the whole
    // column has been filled.
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(16, 0, 16, 24);
    auto* columnWidget = new QWidget(holder);
    m_column = columnWidget;
    centre->addWidget(columnWidget, 1, Qt::AlignHCenter | Qt::AlignTop);
    auto* col = new QVBoxLayout(columnWidget);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* title = accountui::label(QStringLiteral("设置"), 20, 600, SkinRole::onSurface, columnWidget);
    title->setFixedHeight(64);
    col->addWidget(title);

    // Makes the callback for a switch that has no effect beyond its setting: member, store and
    // usage log, in that order. The key is kept as a bare pointer, so it has to be a string
    // literal, and value has to point to a member of this page.
    auto plainSwitch = [this](const char* key, bool* value, const QString& label) {
        return [this, key, value, label](bool v) {
            *value = v;
            LocalStorageUtil::setData(QString::fromLatin1(key), v);
            usage(label, v);
        };
    };
    struct Row { const char* light; const char* dark; const char* label; bool* value; std::function<void(bool)> change; };
    const QString notifyLabel = QStringLiteral("开启桌面通知");
    const QString soundLabel = QStringLiteral("声音提醒");
    const QString restoreLabel = QStringLiteral("启动时自动恢复浮窗");
    col->addWidget(buildSwitchTile(QStringLiteral("assets/svg/notifi.svg"), QStringLiteral("assets/dark/dark_noti.svg"), notifyLabel,
                                   m_notify, plainSwitch("bNewsNotify", &m_notify, notifyLabel), {}));
    col->addWidget(accountui::divider(columnWidget));
    col->addWidget(buildSwitchTile(QStringLiteral("assets/svg/voice.svg"), QStringLiteral("assets/dark/dark_sound.svg"), soundLabel,
                                   m_sound, plainSwitch("bNewsSound", &m_sound, soundLabel), {}));
    col->addWidget(accountui::divider(columnWidget));
    // The value passed here is provisional; initAutoStart() at the end of the constructor asks the
    // platform and moves the switch.
    col->addWidget(buildSwitchTile(QStringLiteral("assets/svg/auto_star.svg"), QStringLiteral("assets/dark/dark_start.svg"),
                                   QStringLiteral("开机自启动"), m_autoStart, [this](bool v) { onAutoStartChanged(v); }, {}));
    col->addWidget(accountui::divider(columnWidget));
    col->addWidget(buildSwitchTile(QStringLiteral("assets/svg/set_floa.svg"), QStringLiteral("assets/dark/dark_set_floa.svg"), restoreLabel,
                                   m_restore, plainSwitch("enable_auto_restore_sub_window", &m_restore, restoreLabel), {}));
    col->addWidget(accountui::divider(columnWidget));
    col->addWidget(buildExitAskEachCloseSwitchTile());
    col->addWidget(accountui::divider(columnWidget));

    buildWallpaperList(col);

    TileOptions arrow;
    arrow.bIsArrow = true;
    TileOptions tintedArrow = arrow;
    tintedArrow.bIsSingSvg = true;
    // There is no dark picture for this row: the single-colour icon is tinted with the skin's text
    // colour instead. The false value is not used, as arrow rows have no switch.
    col->addWidget(buildSwitchTile(QStringLiteral("assets/mono_svg/feedback.svg"), {}, QStringLiteral("意见反馈"), false,
                                   [this](bool) {
                                       usage(QStringLiteral("意见反馈"), true);
                                       if (feedbackOpener())
                                           feedbackOpener()(this);
                                       else
                                           corekit::LogUtils::i(QStringLiteral("SettingsPage: 意见反馈 has no popup installed"));
                                   },
                                   tintedArrow));
    col->addWidget(accountui::divider(columnWidget));
    col->addWidget(buildSwitchTile(QStringLiteral("assets/svg/about.svg"), QStringLiteral("assets/dark/dark_about.svg"), QStringLiteral("关于"),
                                   false,
                                   [this](bool) {
                                       usage(QStringLiteral("关于"), true);
                                       // A new AboutPage is made for each tap.
                                       RightSlidePopupPanel::push(this, new AboutPage, RightSlidePopupPanel::title(QStringLiteral("关于")), 414,
                                                                  nullptr, true, QStringLiteral("about"));
                                   },
                                   arrow));
    col->addSpacing(28);
    col->addWidget(new SettingsQrcView(columnWidget));
    col->addSpacing(24);
    m_footer = new SettingsBottomView(columnWidget);
    col->addWidget(m_footer);

    m_scroll->setWidget(holder);
    holder->setAutoFillBackground(false); // the shell's ground shows through
    // Lets eventFilter() see the column's layout requests, which is how a later change in the
    // footer's height reaches holdColumnHeight().
    m_column->installEventFilter(this);

    initAutoStart();
    // The notification's payload is ignored; the platform is asked again, so the switch shows what
    // is in force there.
    addNotify(corekit::NotifyKey::strAutoStart, [this](const QVariant&) { initAutoStart(); });
    // The setting can change outside this page. The store is the source, so whoever posts this has
    // to write the value first.
    addNotify(corekit::NotifyKey::askEachClose, [this](const QVariant&) {
        m_ask = storedBool("exit_ask_each_close_enabled", true);
        if (auto* s = switchFor(QStringLiteral("每次关闭主窗口时询问")))
            s->setValue(m_ask);
    });
    // As above: the member and the switch follow the stored value, not the payload.
    addNotify(corekit::NotifyKey::strAutoStartWallpaper, [this](const QVariant&) {
        m_wallpaper = storedBool("enableDesktopWallpaper", false);
        if (auto* s = switchFor(kWallpaperLabel))
            s->setValue(m_wallpaper);
    });
}

// Builds one of two kinds of row. With bIsArrow the whole row is a tap area and onChange gets true
// at each tap; otherwise a switch at the right end passes on its own value. Labels have to be
// unique on the page, since a second row with the same label would replace the first in the maps.
QWidget* SettingsPage::buildSwitchTile(const QString& light, const QString& dark, const QString& label, bool value,
                                       std::function<void(bool)> onChange, TileOptions options)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("settingsRow"));
    row->setProperty("label", label);
    row->setFixedHeight(52);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(10);
    std::optional<SkinRole> tint;
    // Without a tint the icon is drawn from the light or dark picture; a single-colour picture
    // takes its colour from the skin.
    if (options.bIsSingSvg)
        tint = SkinRole::onSurface;
    line->addWidget(new accountui::Icon(light, dark, QSize(20, 20), tint, row));
    line->addWidget(accountui::label(label, 14, 400, SkinRole::onSurface, row));
    line->addStretch(1);
    if (options.bIsArrow) {
        line->addWidget(new accountui::Icon(QStringLiteral("assets/svg/arrowRight.svg"), QStringLiteral("assets/dark/dark_arrowRight.svg"),
                                            QSize(16, 16), std::nullopt, row));
        HoverLightContainer::Options o;
        o.padding = {};
        o.onTap = [onChange] { onChange(true); };
        auto* area = new HoverLightContainer(row, o);
        area->layout()->setAlignment(row, Qt::Alignment()); // the whole width is the tap area
        area->setObjectName(QStringLiteral("settingsTapArea"));
        // For an arrow row the map holds the outer tap area, not the inner row, because tapRow()
        // needs the area's onTap.
        m_rows[label] = area;
        return area;
    }
    CustomSwitchAdvanced::Options so;
    so.autoRefresh = options.autoRefresh;
    auto* sw = new CustomSwitchAdvanced(value, so, row);
    // The switch is named after its label unless the options give a key of their own.
    sw->setObjectName(options.switchKey.isEmpty() ? label : options.switchKey);
    connect(sw, &CustomSwitchAdvanced::changed, this, [onChange](bool v) { onChange(v); });
    line->addWidget(sw);
    m_switches[label] = sw;
    m_rows[label] = row;
    return row;
}

QWidget* SettingsPage::buildExitAskEachCloseSwitchTile()
{
    // The askEachClose handler in the constructor looks the switch up by this same text; if they
    // differ, the switch no longer follows outside changes.
    const QString label = QStringLiteral("每次关闭主窗口时询问");
    return buildSwitchTile(QStringLiteral("assets/svg/light_auto.svg"), QStringLiteral("assets/dark/dark_auto.svg"), label, m_ask,
                           [this, label](bool v) {
                               // The store writes through at once: the value is taken after it.
                               LocalStorageUtil::setData(QStringLiteral("exit_ask_each_close_enabled"), v);
                               m_ask = v;
                               usage(label, v);
                           },
                           {});
}

void SettingsPage::buildWallpaperList(QVBoxLayout* col)
{
    // The text comes from a function, so its two colours are read from the skin when that function
    // is called. No link handler is given, as the heading has no links.
    auto* heading = new accountui::LinkText(
        [] {
            return accountui::span(QStringLiteral("桌面日历设置   "), SkinMgr::onSurface())
                + accountui::span(QStringLiteral("(图片模式)"), SkinMgr::onSurfaceLow());
        },
        {}, 15);
    heading->setObjectName(QStringLiteral("wallpaperHeading"));
    auto* headingBox = new QWidget;
    auto* hl = new QVBoxLayout(headingBox);
    hl->setContentsMargins(4, 22, 4, 8);
    hl->addWidget(heading);
    col->addWidget(headingBox);

    TileOptions manual;
    // The page moves this switch itself: a tap may end in a data request, a tips panel or a busy
    // message, and in those cases the wallpaper state has not changed. starWallpaper() calls
    // setValue() once the change goes ahead.
    manual.autoRefresh = false;
    col->addWidget(buildSwitchTile(QStringLiteral("assets/svg/calendar_wallpaper.svg"), QStringLiteral("assets/dark/dark_calendar_wallpaper.svg"),
                                   kWallpaperLabel, m_wallpaper, [this](bool shown) { onWallpaperTap(shown); }, manual));
    col->addWidget(accountui::divider());
    TileOptions arrow;
    arrow.bIsArrow = true;
    col->addWidget(buildSwitchTile(QStringLiteral("assets/svg/colors_sel.svg"), QStringLiteral("assets/dark/dark_colors_sel.svg"),
                                   QStringLiteral("壁纸设置"), false, [this](bool) { onWallSettingTap(); }, arrow));
    col->addWidget(accountui::divider());
    col->addWidget(buildSwitchTile(QStringLiteral("assets/svg/retrieve_wallpaper.svg"), QStringLiteral("assets/dark/dark_retrieve_wallpaper.svg"),
                                   QStringLiteral("恢复系统默认壁纸"), false, [this](bool) { onRestoreTap(); }, arrow));
    col->addWidget(accountui::divider());
    col->addSpacing(22);
}

// Null for an unknown label and for arrow rows, so callers test the result before use.
CustomSwitchAdvanced* SettingsPage::switchFor(const QString& label) const
{
    auto it = m_switches.find(label);
    return it == m_switches.end() ? nullptr : it->second;
}

QWidget* SettingsPage::rowFor(const QString& label) const
{
    auto it = m_rows.find(label);
    return it == m_rows.end() ? nullptr : it->second;
}

// Acts as a user's tap would. A switch is tried first; an arrow row runs its onTap, and a label
// without a row does nothing.
void SettingsPage::tapRow(const QString& label)
{
    if (auto* s = switchFor(label)) {
        s->tap();
        return;
    }
    if (auto* area = qobject_cast<HoverLightContainer*>(rowFor(label)); area && area->options().onTap)
        area->options().onTap();
}

void SettingsPage::usage(const QString& label, bool open)
{
    UsageEventArgs a;
    a.opt = label;
    // Arrow rows pass true, so opening a panel is recorded as "open" just as turning a switch on
    // is.
    a.opo = open ? QStringLiteral("open") : QStringLiteral("close");
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("设置页"), a);
}

void SettingsPage::initAutoStart()
{
    // Read on the next turn, as the platform's answer would arrive.
    QTimer::singleShot(0, this, [this] {
        // The platform is asked, not the stored strWinAutoStart, so a change made outside the
        // program shows here. The timer is bound to the page and does not fire once the page is
        // gone.
        m_autoStart = platform::Platform::instance().autoStart().isEnabled();
        if (auto* s = switchFor(QStringLiteral("开机自启动")))
            s->setValue(m_autoStart);
    });
}

void SettingsPage::onAutoStartChanged(bool value)
{
    usage(QStringLiteral("开机自启动"), value);
    platform::AutoStart& autoStart = platform::Platform::instance().autoStart();
    // An empty string means success; otherwise it holds the error text. The store is written on
    // success alone, so it does not claim a state the platform refused.
    const QString error = autoStart.setEnabled(value);
    if (error.isEmpty()) {
        m_autoStart = value;
        LocalStorageUtil::setData(QStringLiteral("strWinAutoStart"), value);
        return;
    }
    // The switch has already flipped: it goes back to what the platform holds.
    corekit::LogUtils::e(QStringLiteral("SettingsPage: 开机自启动设置失败: ") + error);
    m_autoStart = autoStart.isEnabled();
    if (auto* s = switchFor(QStringLiteral("开机自启动")))
        s->updateState(m_autoStart);
}

// True means a request was just started and the caller has to stop. It starts at most one per
// page: with 3 days loaded the first tap requests and returns true, while the next returns false
// and goes on, whether or not the data has come.
bool SettingsPage::requestWeekIfNeeded()
{
    if (m_wallpaperRequested || Neighbours::calendar().paperDayCount() >= 7)
        return false;
    m_wallpaperRequested = true;
    Neighbours::calendar().reqRiliByWeekBySocket();
    infoToast(QStringLiteral("正在加载数据..."));
    return true;
}

void SettingsPage::onWallpaperTap(bool shown)
{
    // shown is the state before the tap, so the wanted state is its opposite: false here means the
    // user is turning the wallpaper on.
    usage(kWallpaperLabel, !shown);
    // Turning the wallpaper off needs no calendar data, so the request is tried just for turning
    // it on.
    if (!shown && requestWeekIfNeeded())
        return;
    WallpaperService& wall = Neighbours::wallpaper();
    const bool tipsShown = storedBool("strOpenTipsDialog", false);
    const bool heic = wall.isCurrentWallpaperHeic();
    // The tips come up on the first use, and again whenever the current wallpaper is HEIC. With
    // tips stored as shown and a plain picture set, the tap goes straight to starWallpaper().
    if (!tipsShown || heic) {
        LocalStorageUtil::setData(QStringLiteral("strOpenTipsDialog"), true);
        usage(kWallpaperLabel, true);
        CommonPopupPanel::Options o;
        o.title = QStringLiteral("桌面壁纸设置");
        o.fWidth = 414;
        o.draggable = false;
        o.isDimissible = false;
        if (auto* p = CommonPopupPanel::push(this, wall.createOpenTipsView(), o))
            p->setObjectName(QStringLiteral("wallpaper_tips"));
        return;
    }
    starWallpaper(shown);
}

void SettingsPage::starWallpaper(bool shown)
{
    WallpaperService& wall = Neighbours::wallpaper();
    if (wall.isCurrentWallpaperHeic()) {
        DialogUtils::showInfoDialog(QStringLiteral("目前只支持图片桌面壁纸"), this, QStringLiteral("提示"), false);
        return;
    }
    // The busy flag belongs to the shared service, so it also holds back a second tap during the
    // delay below and work begun elsewhere.
    if (wall.isBusy()) {
        infoToast(QStringLiteral("正在更新壁纸..."));
        return;
    }
    wall.setBusy(true);
    const bool on = !shown;
    // Member and switch change at once, while the store and the desktop follow half a second later
    // in the timer. With shown false, on is true.
    m_wallpaper = on;
    if (auto* s = switchFor(kWallpaperLabel))
        s->setValue(on);
    QTimer::singleShot(500, this, [this, on] {
        LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), on);
        WallpaperService& wall = Neighbours::wallpaper();
        if (on) {
            infoToast(QStringLiteral("正在更新壁纸..."));
            // The wallpaper is set in the callback because the user's own wallpaper has to be
            // dealt with before a composed one is set; the busy flag stays up until then.
            wall.ensureNonQuvioWallpaper(this, [this](bool) {
                WallpaperService& w = Neighbours::wallpaper();
                // Cleared first: the composition refuses to run while it is set.
                w.setBusy(false);
                w.setWallpaper(w.backgroundFileForComposition(), this, [](std::optional<QString>) {});
            });
            return;
        }
        const QString own = wall.getOriginalWallpaperPath();
        // With no saved path, or when the file has since been deleted, the desktop stays as it is;
        // the setting is off either way.
        if (!own.isEmpty() && QFile::exists(own))
            wall.setAsDesktopWallpaper(own, this, {});
        wall.setBusy(false);
    });
}

void SettingsPage::onWallSettingTap()
{
    usage(QStringLiteral("壁纸设置"), true);
    // The stored setting decides, not m_wallpaper. starWallpaper() writes it 500 ms after the
    // switch moves, so a tap within that time still gets the hint.
    if (!storedBool("enableDesktopWallpaper", false)) {
        infoToast(QStringLiteral("请先开启桌面壁纸"));
        return;
    }
    // When a request has just started, the panel is not opened; the user taps again.
    if (requestWeekIfNeeded())
        return;
    CommonPopupPanel::Options o;
    o.title = QStringLiteral("颜色设置");
    o.fWidth = 414;
    o.isDimissible = false;
    if (auto* p = CommonPopupPanel::push(this, Neighbours::wallpaper().createWallSettingView(), o))
        p->setObjectName(QStringLiteral("wallpaper_colours"));
}

void SettingsPage::onRestoreTap()
{
    corekit::LogUtils::i(QStringLiteral("SettingsPage: 用户点击 恢复系统默认壁纸，准备弹出确认对话框"));
    usage(QStringLiteral("恢复系统默认壁纸"), true);
    DialogUtils::ConfirmOptions o;
    o.dialogWidth = 414;
    o.barrierDismissible = true;
    // The answer comes after this method has returned, and the page may be gone by then.
    QPointer<SettingsPage> self(this);
    // An empty result compares unequal to confirm, so closing the dialog without a choice counts
    // as a cancel.
    OverlayDialog* d = DialogUtils::showConfirmDialog(
        QStringLiteral("确认恢复系统默认壁纸？这将关闭桌面壁纸并还原系统默认壁纸。"), this, QStringLiteral("提示"), o,
        [self](std::optional<DialogResult> r) {
            // Only "确定" goes on: a tap outside keeps the saved own wallpaper.
            if (!self || r != DialogResult::confirm) {
                corekit::LogUtils::i(QStringLiteral("SettingsPage: 用户取消 恢复系统默认壁纸 操作"));
                return;
            }
            self->m_wallpaper = false;
            if (auto* s = self->switchFor(kWallpaperLabel))
                s->setValue(false);
            // Switched off in the member, the switch and the store before the restore starts, so
            // all three already agree while it runs.
            LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), false);
            corekit::LogUtils::i(QStringLiteral("SettingsPage: 开始执行恢复系统默认壁纸，已关闭 enableDesktopWallpaper"));
            Neighbours::wallpaper().restoreSystemDefaultWallpaper(self, [] {
                corekit::LogUtils::i(QStringLiteral("SettingsPage: 恢复系统默认壁纸 调用完成"));
            });
        });
    if (d)
        d->setObjectName(QStringLiteral("restore_dialog"));
}

void SettingsPage::updateNarrow()
{
    // The column keeps its width and sits in the middle; a narrow window narrows it.
    if (m_column && m_scroll)
        m_column->setFixedWidth(std::max(200, std::min(kColumnWidth, width() - 48)));
    // The footer goes by the window's width, not the page's, since kNarrowWindow is a window size.
    if (m_footer && window())
        m_footer->setNarrow(window()->width() < kNarrowWindow);
    // Comes last, because the height needed depends on the column width and the footer form just
    // set.
    holdColumnHeight();
}

void SettingsPage::holdColumnHeight()
{
    // The scroll area sizes the page from hints that miss the wrapped footer's height at the
    // column's width, and the column was squeezed by that much: the QR captions slid over
    // their codes. The height the column needs at its width is its minimum.
    if (!m_column || !m_column->layout())
        return;
    // The result is -1 when nothing in the layout depends on its width; the test below then leaves
    // the minimum alone.
    const int needed = m_column->layout()->totalHeightForWidth(m_column->width());
    // Setting a minimum height causes another layout request, which eventFilter() answers with
    // this method. Skipping an equal value ends that round.
    if (needed > 0 && needed != m_column->minimumHeight())
        m_column->setMinimumHeight(needed);
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    // The footer's text changes (the emblem arrives, the window narrows): measure again.
    if (watched == m_column && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { holdColumnHeight(); });
    // The event is passed on, so the column still carries out its own layout; the new measurement
    // waits for the next turn of the event loop.
    return QWidget::eventFilter(watched, event);
}

void SettingsPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    updateNarrow();
}

void SettingsPage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The page can be sized before it sits in its final window, so the window's width is looked at
    // again when it is shown.
    updateNarrow();
}

// ---------------------------------------------------------------- SettingBar

SettingBar::SettingBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 0, 0);
    row->addWidget(accountui::label(QStringLiteral("设置"), 16, 600, SkinRole::onSurface, this));
    // Takes up the spare width, so the title stays at the left.
    row->addStretch(1);
}

} // namespace app
