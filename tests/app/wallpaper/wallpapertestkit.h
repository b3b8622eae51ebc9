#pragma once

// Shared pieces of the wallpaper tests: a fixed-metrics text measure, the state every test
// puts back, and the fixture weeks in the stored week-map form.
#include "app/core/windowplacement.h"
#include "app/wallpaper/papercanvas.h"
#include "app/wallpaper/paperlayout.h"
#include "app/wallpaper/paperweeksource.h"
#include "app/wallpaper/wallpaperlayoutmag.h"
#include "app/wallpaper/wallpaperpainters.h"
#include "app/wallpaper/wallpapersettings.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "testenv.h"

#include <QFile>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace wallpapertest {

// Every character is one font size wide; lines wrap at whole characters and are the style's
// line height (or one font size) tall.
class FixedPaperMetrics final : public app::PaperTextMetrics {
public:
    QSizeF measure(const QString& text, const app::PaperTextStyle& style, double maxWidth) const override
    {
        const double size = style.fontSize;
        const int perLine = std::max(1, static_cast<int>(std::floor(maxWidth / size)));
        const int n = static_cast<int>(text.size());
        const int lines = std::max(1, (n + perLine - 1) / perLine);
        const double lineHeight = style.height > 0 ? style.height * size : size;
        return {std::min(n, perLine) * size, lines * lineHeight};
    }
};

// Measures through the fixed metrics while it lives.
class ScopedFixedMetrics {
public:
    ScopedFixedMetrics() { app::TextRenderer::setMetrics(&m_metrics); }
    ~ScopedFixedMetrics() { app::TextRenderer::setMetrics(nullptr); }

private:
    FixedPaperMetrics m_metrics;
};

// Wednesday 5 March 2025, 10:00, in the fixtures' week.
inline QDateTime fixtureWednesday() { return QDateTime(QDate(2025, 3, 5), QTime(10, 0)); }
inline QList<QDateTime> fixtureWeek() { return app::paperWeekOf(fixtureWednesday()); }

// A private settings store, the clock at the fixtures' Wednesday, and the seams and screen
// facts the drawing reads, all put back afterwards.
class WallpaperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        corekit::Clock::setFixed(fixtureWednesday());
        m_highDpi = app::ScreenInfo::isHighDpi;
        app::ScreenInfo::isHighDpi = false;
        app::HeaderPainter::setMottoPick([](int) { return 0; });
        m_brand = qgetenv("ORVANTA_WALLPAPER_BRAND");
        qunsetenv("ORVANTA_WALLPAPER_BRAND");
    }
    void TearDown() override
    {
        app::HeaderPainter::setMottoPick({});
        app::PaperWeekSource::install(nullptr);
        app::ScreenInfo::isHighDpi = m_highDpi;
        corekit::Clock::setSource({});
        if (!m_brand.isEmpty())
            qputenv("ORVANTA_WALLPAPER_BRAND", m_brand);
        else
            qunsetenv("ORVANTA_WALLPAPER_BRAND");
    }

    // Installs the week source over a stored week map from fixtures/.
    static void installFixtureWeek(const QString& name)
    {
        QFile f(testkit::fixturePath(QStringLiteral("app/wallpaper/fixtures/") + name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const ordered_json stored = ordered_json::parse(f.readAll().toStdString());
        std::map<QString, QList<app::PaperCalendarModel>> days;
        for (const auto& [key, list] : stored.at("data").items())
            for (const ordered_json& e : list)
                days[QString::fromStdString(key)].append(app::PaperCalendarModel::fromJson(e));
        app::PaperWeekSource::install([days](const QString& key) {
            const auto it = days.find(key);
            return it == days.end() ? QList<app::PaperCalendarModel>() : it->second;
        });
    }

    testkit::ScopedTestDirs m_dirs;
    bool m_highDpi = false;
    QByteArray m_brand;
};

// A composition as the generator runs it: the background stretched over the canvas, then the
// layout manager's steps in order.
struct Composition {
    std::unique_ptr<app::PaperCanvasData> canvas;
    app::PaperLayoutData layout;
    app::PaperFontData fonts;
    app::PaperCalendarData calendar;
};

inline void compose(Composition& c, app::WallpaperLayoutMag& mag, const QImage& background, int width, int height,
                    const QList<QDateTime>& week, app::PaperDrawRecord* record = nullptr)
{
    c.canvas = std::make_unique<app::PaperCanvasData>(width, height);
    c.canvas->record = record;
    mag.initializeLayoutParams();
    const QRectF canvasRect(0, 0, width, height);
    c.canvas->painter().drawImage(canvasRect, background, QRectF(background.rect()));
    mag.setBackgroundImageData(background, QRectF(background.rect()), canvasRect);
    c.layout = mag.calculateLayout(width, height);
    c.fonts = mag.calculateFontSize(week, c.layout);
    c.calendar = app::PaperCalendarData::fromWeek(week);
    mag.drawContent(*c.canvas, c.layout, c.calendar, c.fonts, week);
}

} // namespace wallpapertest
