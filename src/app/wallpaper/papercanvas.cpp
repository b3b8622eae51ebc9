/*
 * Gives a composition an in-memory picture with a live painter on it, and lets callers look up
 * what was drawn through an optional record of texts and shapes.
 */
#include "app/wallpaper/papercanvas.h"

#include <QPainter>

namespace app {

const PaperDrawRecord::Text* PaperDrawRecord::findText(const QString& text) const
{
    // The first match in painting order wins; the pointer aims into texts, so adding another text
    // may invalidate it.
    for (const Text& t : texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

std::vector<const PaperDrawRecord::Text*> PaperDrawRecord::textsStartingWith(const QString& head) const
{
    std::vector<const Text*> out;
    for (const Text& t : texts)
        if (t.text.startsWith(head))
            out.push_back(&t);
    return out;
}

std::vector<const PaperDrawRecord::Shape*> PaperDrawRecord::shapesOf(const QString& kind) const
{
    std::vector<const Shape*> out;
    for (const Shape& s : shapes)
        if (s.kind == kind)
            out.push_back(&s);
    return out;
}

// The image is at least 1 × 1 because QPainter cannot begin on a null image; width and height keep
// the values passed in.
PaperCanvasData::PaperCanvasData(int w, int h)
    : image(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied)
    , width(w)
    , height(h)
{
    image.fill(Qt::transparent);
    canvas = std::make_unique<QPainter>(&image);
    canvas->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
}

PaperCanvasData::~PaperCanvasData() = default;

QImage PaperCanvasData::finish()
{
    // The painter must release the image before it is handed out. After the reset, painter() would
    // dereference null, while a second finish() just returns the same picture.
    if (canvas && canvas->isActive())
        canvas->end();
    canvas.reset();
    return image;
}

} // namespace app
