#pragma once

#include "app/wallpaper/papercalendarmodel.h"
#include "app/wallpaper/papertext.h"
#include "app/wallpaper/wallpapersettings.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRectF>
#include <array>
#include <memory>
#include <vector>

namespace app {

class WallPaperSettingMag;

// The spacings of the calendar panel, by screen class and DPI.
struct LayoutParams {
    double columnSpacing = 24;
    double titleSpacing = 26;
    double headerTop = 26;
    double panelInset = 26;
    double itemSpacingRatio = 0.3;
    double groupSpacingRatio = 0.35;

    void initialize(ScreenResolutionClass cls, bool highDpi);
};

struct PaperLayoutData {
    QRectF panelRect;
    QRectF contentRect; // panelRect less panelInset on every side
    double columnWidth = 0;
    double groupBoxWidth = 0; // the widest a weekend or continuation box may be
    int columnCount = 5;
};

struct PaperFontData {
    PaperTextStyle timeStyle;
    PaperTextStyle bodyStyle;
    PaperTextStyle dateStyle;
    PaperTextStyle titleStyle;
    PaperTextStyle brandStyle;
    QString titleText;
    QImage logo; // null when the asset could not be read
    double brandTextHeight = 0;
};

// Entries are held by address into the week, so a weekday entry equal in value to a weekend
// one is still told apart from it.
using PaperEntry = const PaperCalendarModel*;
using PaperEntryList = QList<PaperEntry>;

// A set by identity that keeps insertion order; weeks are small, so a scan does.
struct PaperEntrySet {
    PaperEntryList items;
    [[nodiscard]] bool contains(PaperEntry e) const { return items.contains(e); }
    void insert(PaperEntry e)
    {
        if (!contains(e))
            items.append(e);
    }
    [[nodiscard]] bool isEmpty() const { return items.isEmpty(); }
};

struct PaperCalendarData {
    // The seven days' entries, Monday first, that the lists below point into.
    std::shared_ptr<const std::vector<std::vector<PaperCalendarModel>>> days;
    std::array<PaperEntryList, 5> weekdayEntries;
    PaperEntrySet weekendEntries;
    PaperEntrySet saturdayEntries;
    PaperEntrySet sundayEntries;
    PaperEntryList weekendList; // Saturday's first

    // From the seven days' lists, Monday first (missing days are empty).
    [[nodiscard]] static PaperCalendarData fromDays(std::vector<std::vector<PaperCalendarModel>> days);
    // The week's days read through PaperWeekSource.
    [[nodiscard]] static PaperCalendarData fromWeek(const QList<QDateTime>& week);
};

// Seven local date-times, Monday to Sunday of the week holding `day`, at its time of day.
[[nodiscard]] QList<QDateTime> paperWeekOf(const QDateTime& day);

class LayoutCalculator {
public:
    [[nodiscard]] static PaperLayoutData calculateLayout(double width, double height, const LayoutParams& params);
    // Styles from the saved look, the title of the week, the brand's height and the logo
    // read from logoPath.
    [[nodiscard]] static PaperFontData calculateFontSize(const QList<QDateTime>& week, const PaperLayoutData& layout,
                                                         WallPaperSettingMag& settings, const QString& logoPath);
};

// The domain name drawn as the brand: ORVANTA_WALLPAPER_BRAND, else the settings key
// "wallpaper_brand_text", else "www.quvio.com".
[[nodiscard]] QString wallpaperBrandText();

} // namespace app
