// Our own pictures for the chart and the flash remarks: each one drawn through paintIcon at the
// size its control shows it, in both skins, onto one sheet for a person to look at.
#include "app/chart/chartcontrolkit.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "testenv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

enum class SheetTint { none, low, unitBlue, primary };

struct SheetPicture {
    const char* light;
    const char* dark; // nullptr: one picture for both skins
    QSizeF size;      // as the control draws it
    SheetTint tint;
};

// Every picture of the set, with the variant the code picks in each skin.
const SheetPicture kSheetPictures[] = {
    {"assets/svg/chart_draw_01.svg", "assets/dark/dark_chart_draw_01.svg", {16, 16}, SheetTint::none},
    {"assets/svg/chart_help_01.svg", "assets/dark/dark_chart_help_01.svg", {24, 24}, SheetTint::none},
    {"assets/svg/clean_icon.svg", "assets/dark/dark_clean_icon.svg", {20, 20}, SheetTint::none},
    {"assets/mono_svg/set_01.svg", nullptr, {16, 16}, SheetTint::low},
    {"assets/mono_svg/swap_01.svg", nullptr, {12, 12}, SheetTint::unitBlue},
    {"assets/image/ic_common_third_line_trend_vip.png", nullptr, {24, 24}, SheetTint::none},
    {"assets/image/ic_common_third_line_fibonacci_vip.png", nullptr, {24, 24}, SheetTint::none},
    {"assets/image/ic_common_third_line_vpc_vip.png", nullptr, {24, 24}, SheetTint::none},
    {"assets/image/ic_arrow_rise.png", nullptr, {10, 14}, SheetTint::none},
    {"assets/image/ic_arrow_fall.png", nullptr, {10, 14}, SheetTint::none},
    {"assets/image/ic_arrow_rise01.png", nullptr, {10, 14}, SheetTint::none},
    {"assets/image/ic_arrow_fall01.png", nullptr, {10, 14}, SheetTint::none},
    {"assets/image/notesContent.png", nullptr, {18, 18}, SheetTint::primary},
    {"assets/image/notesImage.png", nullptr, {18, 18}, SheetTint::primary},
    {"assets/image/notesLink.png", nullptr, {18, 18}, SheetTint::primary},
    {"assets/image/notesMarket.png", nullptr, {18, 18}, SheetTint::primary},
    {"assets/image/notesVideo.png", nullptr, {18, 18}, SheetTint::primary},
    {"assets/image/ic_market_color_red_green.png", nullptr, {130, 59}, SheetTint::none},
    {"assets/image/ic_market_color_green_red.png", nullptr, {130, 59}, SheetTint::none},
    {"assets/image/ic_market_color_red_green_bf.png", nullptr, {130, 59}, SheetTint::none},
    {"assets/image/ic_market_color_green_red_bf.png", nullptr, {130, 59}, SheetTint::none},
};

constexpr qreal kSheetRatio = 2;

std::optional<QColor> sheetTint(SheetTint t)
{
    switch (t) {
    case SheetTint::none: return std::nullopt;
    case SheetTint::low: return app::SkinMgr::onSurfaceLow();
    case SheetTint::unitBlue: return QColor::fromRgba(0xFF5073CC);
    case SheetTint::primary: return app::SkinMgr::primary();
    }
    return std::nullopt;
}

QString skinPath(const SheetPicture& pic, bool dark) { return QString::fromLatin1(dark && pic.dark ? pic.dark : pic.light); }

// One picture alone on a transparent cell, at the sheet's ratio.
QImage drawnAlone(const SheetPicture& pic, bool dark)
{
    QImage img((pic.size * kSheetRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(kSheetRatio);
    img.fill(Qt::transparent);
    QPainter p(&img);
    app::chart::paintIcon(p, skinPath(pic, dark), QRectF(QPointF(0, 0), pic.size), sheetTint(pic.tint));
    return img;
}

double paintedShare(const QImage& img)
{
    qint64 painted = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            painted += qAlpha(img.pixel(x, y)) > 32;
    return double(painted) / (img.width() * img.height());
}

// The whole set in one row per skin, on the skin's surface, 8 px apart.
QImage sheetRow(bool dark)
{
    qreal w = 8, h = 0;
    for (const SheetPicture& pic : kSheetPictures) {
        w += pic.size.width() + 8;
        h = std::max(h, pic.size.height());
    }
    QImage img(QSizeF(w * kSheetRatio, (h + 16) * kSheetRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(kSheetRatio);
    img.fill(app::SkinMgr::surface());
    QPainter p(&img);
    qreal x = 8;
    for (const SheetPicture& pic : kSheetPictures) {
        app::chart::paintIcon(p, skinPath(pic, dark), QRectF(QPointF(x, 8 + (h - pic.size.height()) / 2), pic.size),
                              sheetTint(pic.tint));
        x += pic.size.width() + 8;
    }
    return img;
}

class PictureSheet : public ::testing::Test {
protected:
    void TearDown() override { app::SkinMgr::setSkinIndex(0); }
};

TEST_F(PictureSheet, EveryPictureIsEmbeddedAndDrawsInBothSkins)
{
    QImage rows[2];
    for (const bool dark : {false, true}) {
        app::SkinMgr::setSkinIndex(dark ? 1 : 0);
        ASSERT_EQ(app::SkinMgr::isDark(), dark);
        for (const SheetPicture& pic : kSheetPictures) {
            const QString path = skinPath(pic, dark);
            SCOPED_TRACE(path.toStdString());
            EXPECT_TRUE(app::SvgIcon::exists(path));
            // A drawn picture covers a fair part of its cell; a missing one leaves it empty.
            EXPECT_GT(paintedShare(drawnAlone(pic, dark)), 0.05);
        }
        rows[dark] = sheetRow(dark);
    }

    QWidget sheet;
    auto* col = new QVBoxLayout(&sheet);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (QImage& row : rows) {
        // Shown at twice the drawn size, so the snapshot keeps every rendered pixel.
        row.setDevicePixelRatio(1);
        auto* label = new QLabel(&sheet);
        label->setPixmap(QPixmap::fromImage(row));
        col->addWidget(label);
    }
    const QString png = testkit::saveSnapshot(&sheet, QStringLiteral("chart_picture_sheet"));
    EXPECT_FALSE(QImage(png).isNull());
}

} // namespace
