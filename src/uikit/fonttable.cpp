#include "uikit/fonttable.h"

#include <QFontDatabase>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

struct Substitution {
    const char* family;
    const char* substitutes[3];
};

// The digit face is a narrow DIN: its condensed stand-in keeps prices within their columns.
constexpr Substitution kTable[] = {
    // The colour emoji face before DejaVu Sans, whose monochrome smileys would otherwise win.
    {FontTable::kUiFamily, {"WenQuanYi Micro Hei", "Noto Color Emoji", "DejaVu Sans"}},
    {FontTable::kDigitFamily, {"DejaVu Sans Condensed", "DejaVu Sans", "WenQuanYi Micro Hei"}},
    // The VIP titles' serif face.
    {"SourceHanSerifCN", {"Noto Serif CJK SC", "WenQuanYi Micro Hei", nullptr}},
};

QFont makeFont(const char* family, double pixelSize, int weight)
{
    FontTable::install();
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    return f;
}

} // namespace

void FontTable::install()
{
    static const bool done = [] {
        for (const auto& s : kTable) {
            QStringList subs;
            for (const char* name : s.substitutes)
                if (name)
                    subs << QString::fromLatin1(name);
            QFont::insertSubstitutions(QString::fromLatin1(s.family), subs);
        }
        return true;
    }();
    (void)done;
}

QFuture<void> FontTable::warmUp()
{
    install();
    return QtConcurrent::run([] {
        // Reading the installed fonts is most of a first text's cost (the configuration's
        // files, every face listed). A face opened here would stay in this thread's cache
        // beside the UI thread's own: megabytes for nothing.
        (void)QFontDatabase::families();
    });
}

QStringList FontTable::substitutesOf(const QString& family)
{
    install();
    return QFont::substitutes(family);
}

QFont FontTable::uiFont(double pixelSize, int weight) { return makeFont(kUiFamily, pixelSize, weight); }
QFont FontTable::digitFont(double pixelSize, int weight) { return makeFont(kDigitFamily, pixelSize, weight); }

} // namespace app
