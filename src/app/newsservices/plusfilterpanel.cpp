#include "app/newsservices/plusfilterpanel.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/sidepanels.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <algorithm>

namespace app {

namespace {

// A text that takes taps, in the given colour role.
class PlusFilterTextButton : public HoverWidget {
public:
    PlusFilterTextButton(QString text, double size, int weight, bool accent, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_text(std::move(text)), m_size(size), m_weight(weight), m_accent(accent)
    {
        setAccessibleName(m_text);
        takeTaps(std::move(onTap));
        SkinMgr::follow(this, [this] { update(); });
    }
    void setDimmed(bool dimmed)
    {
        m_dimmed = dimmed;
        update();
    }
    [[nodiscard]] QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        return {QFontMetrics(FontTable::uiFont(m_size, m_weight)).horizontalAdvance(m_text) + 12, int(m_size) + 14};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isHovered())
            paintHoverFill(p, 4);
        p.setOpacity(m_dimmed ? 0.35 : 1.0);
        p.setFont(FontTable::uiFont(m_size, m_weight));
        p.setPen(m_accent ? SkinMgr::primary() : SkinMgr::onSurface());
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    double m_size;
    int m_weight;
    bool m_accent;
    bool m_dimmed = false;
};

// An icon that takes taps (the chip's close, the section's clear).
class PlusFilterIconButton : public HoverWidget {
public:
    PlusFilterIconButton(QString light, QString dark, int size, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_light(std::move(light)), m_dark(std::move(dark))
    {
        setFixedSize(size, size);
        takeTaps(std::move(onTap));
        SkinMgr::follow(this, [this] { update(); });
    }
    void setDimmed(bool dimmed)
    {
        m_dimmed = dimmed;
        update();
    }
    [[nodiscard]] bool isDimmed() const { return m_dimmed; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_dimmed ? 0.35 : 1.0);
        SvgIcon::paint(p, SkinMgr::isDark() ? m_dark : m_light, QRectF(rect()));
    }

private:
    QString m_light, m_dark;
    bool m_dimmed = false;
};

QLabel* plusFilterLabel(const QString& text, double size, int weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(FontTable::uiFont(size, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

bool isKindsSection(PlusFilterSectionType t)
{
    return t == PlusFilterSectionType::excludeKinds || t == PlusFilterSectionType::includeKinds;
}

QColor plusFilterChipFill() { return SkinMgr::isDark() ? QColor(0xFF2E3138) : QColor(0xFFF2F4F7); }

} // namespace

// --- texts and edits ---

QString PlusFilterTexts::tabLabel(PlusFilterPanelTab tab)
{
    return tab == PlusFilterPanelTab::quick ? QStringLiteral("快捷过滤") : QStringLiteral("高级规则");
}

QString PlusFilterTexts::sectionTitle(PlusFilterSectionType type)
{
    switch (type) {
    case PlusFilterSectionType::excludeKinds: return QStringLiteral("排除分类");
    case PlusFilterSectionType::includeKinds: return QStringLiteral("包含分类");
    case PlusFilterSectionType::excludeKeywords: return QStringLiteral("排除关键字");
    case PlusFilterSectionType::includeKeywords: return QStringLiteral("包含关键字");
    }
    return {};
}

QString PlusFilterTexts::matchTitle(PlusFilterMatchMode mode)
{
    return mode == PlusFilterMatchMode::all ? QStringLiteral("全部满足") : QStringLiteral("任一满足");
}

QString PlusFilterTexts::matchExplanation(PlusFilterMatchMode mode)
{
    return mode == PlusFilterMatchMode::all ? QStringLiteral("所有条件都必须同时成立")
                                            : QStringLiteral("满足其中任意一个条件即可");
}

QString PlusFilterTexts::kindName(qint64 id)
{
    for (const PlusFilterKindItem& k : PlusFilterKinds::all())
        if (k.id == id)
            return k.name;
    return QStringLiteral("分类") + QString::number(id);
}

QList<qint64> PlusFilterEdits::sortedKinds(const QSet<qint64>& kinds)
{
    QList<qint64> out(kinds.begin(), kinds.end());
    std::sort(out.begin(), out.end());
    return out;
}

QSet<qint64> PlusFilterEdits::toggledKind(const QSet<qint64>& kinds, qint64 id)
{
    QSet<qint64> out = kinds;
    if (!out.remove(id))
        out.insert(id);
    return out;
}

std::optional<QStringList> PlusFilterEdits::addedKeyword(const QStringList& words, const QString& input)
{
    const QString w = input.trimmed();
    if (w.isEmpty())
        return std::nullopt;
    if (words.contains(w))
        return words;
    return words + QStringList{w};
}

QStringList PlusFilterEdits::removedKeyword(const QStringList& words, const QString& word)
{
    QStringList out = words;
    out.removeAll(word);
    return out;
}

PlusFlashFilterConfig PlusFilterEdits::withKinds(PlusFlashFilterConfig c, PlusFilterSectionType type, const QSet<qint64>& kinds)
{
    (type == PlusFilterSectionType::includeKinds ? c.includeKinds : c.excludeKinds) = sortedKinds(kinds);
    return c;
}

PlusFlashFilterConfig PlusFilterEdits::withKeywords(PlusFlashFilterConfig c, PlusFilterSectionType type,
                                                    const QStringList& words)
{
    (type == PlusFilterSectionType::includeKeywords ? c.includeKeywords : c.excludeKeywords) = words;
    return c;
}

// --- flow box ---

PlusFlowBox::PlusFlowBox(int hSpacing, int vSpacing, QWidget* parent) : QWidget(parent), m_h(hSpacing), m_v(vSpacing)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy sp = sizePolicy();
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void PlusFlowBox::setItems(const QList<QWidget*>& items)
{
    for (QWidget* w : std::as_const(m_items))
        if (!items.contains(w)) {
            w->hide();
            w->deleteLater();
        }
    m_items = items;
    for (QWidget* w : std::as_const(m_items)) {
        w->setParent(this);
        w->show();
    }
    place(width(), true);
    updateGeometry();
}

int PlusFlowBox::place(int width, bool apply) const
{
    int x = 0, y = 0, line = 0;
    for (QWidget* w : m_items) {
        const QSize s = w->sizeHint();
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += line + m_v;
            line = 0;
        }
        if (apply)
            w->setGeometry(x, y, std::min(s.width(), std::max(width, 1)), s.height());
        x += s.width() + m_h;
        line = std::max(line, s.height());
    }
    return m_items.isEmpty() ? 0 : y + line;
}

int PlusFlowBox::heightForWidth(int width) const { return place(width, false); }

QSize PlusFlowBox::sizeHint() const
{
    const int w = width() > 0 ? width() : 300;
    return {w, heightForWidth(w)};
}

void PlusFlowBox::resizeEvent(QResizeEvent*) { place(width(), true); }

// --- chip, placeholder, toggle ---

PlusFilterTagChip::PlusFilterTagChip(QString text, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), m_text(std::move(text))
{
    setObjectName(QStringLiteral("plusFilterChip"));
    setAccessibleName(m_text);
    m_remove = new PlusFilterIconButton(QStringLiteral("assets/svg/plus_chip_close.svg"),
                                        QStringLiteral("assets/dark/dark_plus_chip_close.svg"), 20, std::move(onRemove), this);
    m_remove->setObjectName(QStringLiteral("plusFilterChipRemove"));
    setFixedSize(sizeHint());
    m_remove->move(width() - 4 - 20, (height() - 20) / 2);
    SkinMgr::follow(this, [this] { update(); });
}

QSize PlusFilterTagChip::sizeHint() const
{
    return {8 + QFontMetrics(FontTable::uiFont(14, 400)).horizontalAdvance(m_text) + 2 + 20 + 4, 28};
}

void PlusFilterTagChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(path, plusFilterChipFill());
    p.setPen(SkinMgr::onSurface());
    p.setFont(FontTable::uiFont(14, 400));
    p.drawText(QRect(8, 0, width() - 8 - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

PlusFilterKeywordPlaceholder::PlusFilterKeywordPlaceholder(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plusFilterPlaceholder"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(plusFilterLabel(QStringLiteral("未添加关键词"), 14, 400, SkinMgr::onSurfaceLow(), this));
}

PlusFilterExpandToggle::PlusFilterExpandToggle(bool expanded, std::function<void()> onTap, QString collapsedText,
                                               QString expandedText, QWidget* parent)
    : HoverWidget(parent), m_expanded(expanded), m_collapsedText(std::move(collapsedText)),
      m_expandedText(std::move(expandedText)), m_turn(expanded ? 1 : 0), m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("plusFilterExpand"));
    m_anim->setDuration(200);
    m_anim->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turn = v.toReal();
        update();
    });
    takeTaps(std::move(onTap));
    SkinMgr::follow(this, [this] { update(); });
}

void PlusFilterExpandToggle::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    setAccessibleName(text());
    m_anim->stop();
    m_anim->setStartValue(m_turn);
    m_anim->setEndValue(expanded ? 1.0 : 0.0);
    m_anim->start();
    updateGeometry();
}

QSize PlusFilterExpandToggle::sizeHint() const
{
    return {QFontMetrics(FontTable::uiFont(14, 400)).horizontalAdvance(text()) + 4 + 12 + 8, 28};
}

void PlusFilterExpandToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovered())
        paintHoverFill(p, 4);
    p.setFont(FontTable::uiFont(14, 400));
    p.setPen(SkinMgr::primary());
    p.drawText(QRect(4, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    p.translate(width() - 4 - 6, height() / 2.0);
    p.rotate(180 * m_turn);
    SvgIcon::paint(p, QStringLiteral("assets/svg/down_arrow.svg"), QRectF(-6, -6, 12, 12), SkinMgr::primary());
}

// --- kind grid ---

PlusFilterKindGrid::PlusFilterKindGrid(std::function<void(qint64)> onToggle, QWidget* parent)
    : PlusFlowBox(24, 11, parent), m_onToggle(std::move(onToggle))
{
    setObjectName(QStringLiteral("plusFilterKindGrid"));
    connect(&PlusFilterKinds::instance(), &PlusFilterKinds::changed, this, [this] { rebuild(); });
    SkinMgr::follow(this, [this] { rebuild(); });
}

void PlusFilterKindGrid::setSelected(const QSet<qint64>& selected)
{
    m_selected = selected;
    rebuild();
}

QStringList PlusFilterKindGrid::names() const
{
    QStringList out;
    for (const PlusFilterKindItem& k : PlusFilterKinds::all())
        out << k.name;
    return out;
}

void PlusFilterKindGrid::tapKind(qint64 id)
{
    if (m_onToggle)
        m_onToggle(id);
}

void PlusFilterKindGrid::rebuild()
{
    QList<QWidget*> cells;
    for (const PlusFilterKindItem& k : PlusFilterKinds::all()) {
        const bool on = m_selected.contains(k.id);
        auto* cell = new PlusFilterTextButton(k.name, 15, on ? 700 : 400, on, [this, id = k.id] { tapKind(id); }, nullptr);
        cell->setObjectName(on ? QStringLiteral("plusFilterKindOn") : QStringLiteral("plusFilterKind"));
        cell->setFixedSize(QFontMetrics(FontTable::uiFont(15, 700)).horizontalAdvance(k.name) + 2, 22);
        cells << cell;
    }
    setItems(cells);
}

// --- keyword editor ---

PlusFilterKeywordEditor::PlusFilterKeywordEditor(std::function<void(QStringList)> onChanged, QWidget* parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("plusFilterKeywordEditor"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("plusFilterKeywordInput"));
    m_input->setPlaceholderText(QStringLiteral("输入关键词后回车添加"));
    m_input->setFont(FontTable::uiFont(14, 400));
    m_input->setFixedHeight(32);
    // Line breaks never make it into a keyword, typed or pasted.
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'))) {
            QString clean = t;
            clean.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
            m_input->setText(clean);
        }
    });
    connect(m_input, &QLineEdit::returnPressed, this, [this] { submit(m_input->text()); });
    row->addWidget(m_input, 1);
    m_add = new PlusFilterTextButton(QStringLiteral("添加"), 14, 500, true, [this] { submit(m_input->text()); }, this);
    m_add->setObjectName(QStringLiteral("plusFilterKeywordAdd"));
    row->addWidget(m_add);
    col->addLayout(row);
    m_chips = new PlusFlowBox(8, 8, this);
    col->addWidget(m_chips);
    m_chips->hide();
    SkinMgr::follow(this, [this] {
        const SkinPalette& p = SkinMgr::palette();
        m_input->setStyleSheet(QStringLiteral("QLineEdit{border:0.5px solid %1;border-radius:4px;padding:0 8px;"
                                              "background:%2;color:%3;}")
                                   .arg(p.outLine.name(QColor::HexArgb), p.surfaceLight.name(QColor::HexArgb),
                                        p.onSurface.name(QColor::HexArgb)));
    });
}

void PlusFilterKeywordEditor::setKeywords(const QStringList& words)
{
    m_words = words;
    QList<QWidget*> chips;
    for (const QString& w : words)
        chips << new PlusFilterTagChip(w, [this, w] {
            if (m_onChanged)
                m_onChanged(PlusFilterEdits::removedKeyword(m_words, w));
        });
    m_chips->setItems(chips);
    m_chips->setVisible(!words.isEmpty());
}

void PlusFilterKeywordEditor::submit(const QString& text)
{
    const auto next = PlusFilterEdits::addedKeyword(m_words, text);
    if (!next)
        return; // a blank stays in the input
    m_input->clear();
    if (*next != m_words && m_onChanged)
        m_onChanged(*next);
}

// --- match mode ---

namespace {
class PlusMatchCard : public HoverWidget {
public:
    PlusMatchCard(PlusFilterMatchMode mode, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_mode(mode), m_anim(new QVariantAnimation(this))
    {
        setObjectName(mode == PlusFilterMatchMode::all ? QStringLiteral("plusMatchAll") : QStringLiteral("plusMatchAny"));
        setAccessibleName(PlusFilterTexts::matchTitle(mode));
        setFixedHeight(64);
        m_anim->setDuration(180);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_on = v.toReal();
            update();
        });
        takeTaps(std::move(onTap));
        SkinMgr::follow(this, [this] { update(); });
    }
    void setSelected(bool selected, bool animate)
    {
        m_selected = selected;
        m_anim->stop();
        if (!animate) {
            m_on = selected ? 1 : 0;
            update();
            return;
        }
        m_anim->setStartValue(m_on);
        m_anim->setEndValue(selected ? 1.0 : 0.0);
        m_anim->start();
    }
    [[nodiscard]] bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const SkinPalette& pal = SkinMgr::palette();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.fillPath(path, pal.surfaceLight);
        const auto mix = [this](const QColor& a, const QColor& b) {
            return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * m_on, a.greenF() + (b.greenF() - a.greenF()) * m_on,
                                    a.blueF() + (b.blueF() - a.blueF()) * m_on, a.alphaF() + (b.alphaF() - a.alphaF()) * m_on);
        };
        p.setPen(QPen(mix(pal.outLine, pal.primary), 1));
        p.drawPath(path);
        p.setFont(FontTable::uiFont(15, 600));
        p.setPen(mix(pal.onSurface, pal.primary));
        p.drawText(QRect(12, 10, width() - 40, 22), Qt::AlignLeft | Qt::AlignVCenter, PlusFilterTexts::matchTitle(m_mode));
        p.setFont(FontTable::uiFont(12, 400));
        p.setPen(pal.onSurfaceLow);
        const QFontMetrics fm(p.font());
        p.drawText(QRect(12, 34, width() - 40, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(PlusFilterTexts::matchExplanation(m_mode), Qt::ElideRight, width() - 40));
        if (m_on > 0) {
            p.setOpacity(m_on);
            SvgIcon::paint(p, QStringLiteral("assets/svg/plus_check_icon.svg"), QRectF(width() - 12 - 16, (height() - 16) / 2.0, 16, 16));
        }
    }

private:
    PlusFilterMatchMode m_mode;
    QVariantAnimation* m_anim;
    bool m_selected = false;
    qreal m_on = 0;
};
} // namespace

PlusFilterMatchModeSelector::PlusFilterMatchModeSelector(PlusFilterMatchMode mode,
                                                         std::function<void(PlusFilterMatchMode)> onChanged, QWidget* parent)
    : QWidget(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("plusFilterMatchMode"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (PlusFilterMatchMode m : {PlusFilterMatchMode::all, PlusFilterMatchMode::any}) {
        auto* c = new PlusMatchCard(m, [onChanged, m] {
            if (onChanged)
                onChanged(m);
        }, this);
        c->setSelected(m == mode, false);
        m_cards[m == PlusFilterMatchMode::any] = c;
        row->addWidget(c, 1);
    }
}

void PlusFilterMatchModeSelector::setMode(PlusFilterMatchMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    for (PlusFilterMatchMode m : {PlusFilterMatchMode::all, PlusFilterMatchMode::any})
        static_cast<PlusMatchCard*>(card(m))->setSelected(m == mode, true);
}

// --- tab bar ---

PlusFilterTabBar::PlusFilterTabBar(PlusFilterPanelTab current, std::function<void(PlusFilterPanelTab)> onChanged,
                                   QWidget* parent)
    : QWidget(parent), m_current(current), m_onChanged(std::move(onChanged)),
      m_progress(current == PlusFilterPanelTab::advanced ? 1 : 0), m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("plusFilterTabBar"));
    setFixedHeight(40);
    setCursor(Qt::PointingHandCursor);
    m_anim->setDuration(180);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toReal();
        update();
    });
    SkinMgr::follow(this, [this] { update(); });
}

void PlusFilterTabBar::setCurrent(PlusFilterPanelTab tab)
{
    if (tab == m_current)
        return;
    m_current = tab;
    m_anim->stop();
    m_anim->setStartValue(m_progress);
    m_anim->setEndValue(tab == PlusFilterPanelTab::advanced ? 1.0 : 0.0);
    m_anim->start();
}

void PlusFilterTabBar::tapTab(PlusFilterPanelTab tab)
{
    if (m_onChanged)
        m_onChanged(tab);
}

QRect PlusFilterTabBar::labelRect(PlusFilterPanelTab tab) const
{
    const QFontMetrics big(FontTable::uiFont(16, 700));
    const int quickW = big.horizontalAdvance(PlusFilterTexts::tabLabel(PlusFilterPanelTab::quick));
    const int advW = big.horizontalAdvance(PlusFilterTexts::tabLabel(PlusFilterPanelTab::advanced));
    return tab == PlusFilterPanelTab::quick ? QRect(0, 0, quickW, 34) : QRect(quickW + 15, 0, advW, 34);
}

void PlusFilterTabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (PlusFilterPanelTab t : {PlusFilterPanelTab::quick, PlusFilterPanelTab::advanced}) {
        const bool on = t == m_current;
        p.setFont(FontTable::uiFont(on ? 16 : 14, on ? 700 : 400));
        p.setPen(on ? SkinMgr::primary() : SkinMgr::onSurface());
        p.drawText(labelRect(t), Qt::AlignLeft | Qt::AlignBottom, PlusFilterTexts::tabLabel(t));
    }
    // The 16 x 2 underline slides between the labels and shrinks in between.
    const QRect a = labelRect(PlusFilterPanelTab::quick), b = labelRect(PlusFilterPanelTab::advanced);
    const qreal cx = a.left() + 8 + (b.left() + 8 - a.left() - 8) * m_progress;
    const qreal w = 16 * (1 - 0.5 * std::sin(M_PI * m_progress));
    p.fillRect(QRectF(cx - w / 2 + 0, 36, w, 2), SkinMgr::primary());
}

void PlusFilterTabBar::mouseReleaseEvent(QMouseEvent* e)
{
    for (PlusFilterPanelTab t : {PlusFilterPanelTab::quick, PlusFilterPanelTab::advanced})
        if (labelRect(t).adjusted(-4, 0, 4, 6).contains(e->position().toPoint()))
            tapTab(t);
}

// --- section card ---

PlusFilterSectionCard::PlusFilterSectionCard(Options options, QWidget* parent)
    : QWidget(parent), m_o(std::move(options)),
      m_expanded(m_o.initiallyExpanded || !m_o.kinds.isEmpty() || !m_o.keywords.isEmpty())
{
    setObjectName(QStringLiteral("plusFilterSection"));
    setAccessibleName(PlusFilterTexts::sectionTitle(m_o.type));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* title = plusFilterLabel(PlusFilterTexts::sectionTitle(m_o.type), 15, 700, SkinMgr::onSurface(), this);
    title->setObjectName(QStringLiteral("plusFilterSectionTitle"));
    title->setFixedWidth(82);
    row->addWidget(title, 0, Qt::AlignTop);
    m_summary = new PlusFlowBox(8, 8, this);
    m_summary->setObjectName(QStringLiteral("plusFilterSummary"));
    row->addWidget(m_summary, 1);
    if (m_o.showClear) {
        m_clear = new PlusFilterIconButton(QStringLiteral("assets/svg/plus_clear_icon.svg"),
                                           QStringLiteral("assets/dark/dark_plus_clear_icon.svg"), 16, [this] { clear(); }, this);
        m_clear->setObjectName(QStringLiteral("plusFilterClear"));
        row->addWidget(m_clear, 0, Qt::AlignTop);
        auto* divider = new QWidget(this);
        divider->setFixedSize(1, 14);
        divider->setAutoFillBackground(true);
        QPalette dp = divider->palette();
        dp.setColor(QPalette::Window, SkinMgr::outLine());
        divider->setPalette(dp);
        row->addWidget(divider, 0, Qt::AlignTop);
    }
    m_toggle = new PlusFilterExpandToggle(m_expanded, [this] { setExpanded(!m_expanded); }, QStringLiteral("添加"),
                                          QStringLiteral("收起"), this);
    row->addWidget(m_toggle, 0, Qt::AlignTop);
    col->addLayout(row);

    m_editorBox = new QWidget(this);
    auto* ed = new QVBoxLayout(m_editorBox);
    ed->setContentsMargins(0, 0, 0, 0);
    if (isKinds()) {
        m_grid = new PlusFilterKindGrid([this](qint64 id) {
            if (m_o.onKindsChanged)
                m_o.onKindsChanged(PlusFilterEdits::toggledKind(m_o.kinds, id));
        }, m_editorBox);
        m_grid->setSelected(m_o.kinds);
        ed->addWidget(m_grid);
    } else {
        m_editor = new PlusFilterKeywordEditor([this](QStringList words) {
            if (m_o.onKeywordsChanged)
                m_o.onKeywordsChanged(std::move(words));
        }, m_editorBox);
        m_editor->setKeywords(m_o.keywords);
        ed->addWidget(m_editor);
    }
    col->addWidget(m_editorBox);
    m_editorBox->setVisible(m_expanded);
    connect(&PlusFilterKinds::instance(), &PlusFilterKinds::changed, this, [this] { rebuildSummary(); });
    SkinMgr::follow(this, [this] {
        rebuildSummary();
        update();
    });
}

bool PlusFilterSectionCard::isKinds() const { return isKindsSection(m_o.type); }

void PlusFilterSectionCard::setSelection(const QSet<qint64>& kinds, const QStringList& keywords)
{
    m_o.kinds = kinds;
    m_o.keywords = keywords;
    if (m_grid)
        m_grid->setSelected(kinds);
    if (m_editor)
        m_editor->setKeywords(keywords);
    rebuildSummary();
}

void PlusFilterSectionCard::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_toggle->setExpanded(expanded);
    m_editorBox->setVisible(expanded);
    updateGeometry();
}

void PlusFilterSectionCard::clear()
{
    if (!hasSelection())
        return;
    if (isKinds()) {
        if (m_o.onKindsChanged)
            m_o.onKindsChanged({});
    } else if (m_o.onKeywordsChanged) {
        m_o.onKeywordsChanged({});
    }
    setExpanded(false);
}

QList<PlusFilterTagChip*> PlusFilterSectionCard::summaryChips() const
{
    QList<PlusFilterTagChip*> out;
    for (QWidget* w : m_summary->items())
        if (auto* c = qobject_cast<PlusFilterTagChip*>(w))
            out << c;
    return out;
}

QString PlusFilterSectionCard::summaryPlaceholder() const
{
    for (QWidget* w : m_summary->items())
        if (qobject_cast<PlusFilterKeywordPlaceholder*>(w))
            return QStringLiteral("未添加关键词");
    return {};
}

void PlusFilterSectionCard::rebuildSummary()
{
    QList<QWidget*> items;
    if (isKinds()) {
        for (qint64 id : PlusFilterEdits::sortedKinds(m_o.kinds))
            items << new PlusFilterTagChip(PlusFilterTexts::kindName(id), [this, id] {
                if (m_o.onKindsChanged)
                    m_o.onKindsChanged(PlusFilterEdits::toggledKind(m_o.kinds, id));
            });
    } else if (m_o.keywords.isEmpty()) {
        items << new PlusFilterKeywordPlaceholder;
    } else {
        for (const QString& w : std::as_const(m_o.keywords))
            items << new PlusFilterTagChip(w, [this, w] {
                if (m_o.onKeywordsChanged)
                    m_o.onKeywordsChanged(PlusFilterEdits::removedKeyword(m_o.keywords, w));
            });
    }
    m_summary->setItems(items);
    if (m_clear)
        static_cast<PlusFilterIconButton*>(m_clear)->setDimmed(!hasSelection());
}

void PlusFilterSectionCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
    p.fillPath(path, SkinMgr::popUpColor());
    p.setPen(QPen(SkinMgr::outLine(), 0.5));
    p.drawPath(path);
}

// --- tabs ---

PlusFilterTab::PlusFilterTab(bool advanced, const PlusFlashFilterConfig& config, Changed onChanged, QWidget* parent)
    : QWidget(parent), m_advanced(advanced), m_config(config), m_onChanged(std::move(onChanged))
{
    setObjectName(advanced ? QStringLiteral("plusFilterAdvancedTab") : QStringLiteral("plusFilterQuickTab"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 16);
    col->setSpacing(12);
    if (advanced) {
        m_match = new PlusFilterMatchModeSelector(config.matchMode, [this](PlusFilterMatchMode m) {
            PlusFlashFilterConfig c = m_config;
            c.matchMode = m;
            if (m_onChanged)
                m_onChanged(c);
        }, this);
        col->addWidget(m_match);
    }
    QList<PlusFilterSectionType> types{PlusFilterSectionType::excludeKinds, PlusFilterSectionType::excludeKeywords};
    if (advanced)
        types = {PlusFilterSectionType::excludeKinds, PlusFilterSectionType::includeKinds,
                 PlusFilterSectionType::excludeKeywords, PlusFilterSectionType::includeKeywords};
    for (PlusFilterSectionType t : types) {
        PlusFilterSectionCard::Options o;
        o.type = t;
        const QList<qint64>& kinds = t == PlusFilterSectionType::includeKinds ? config.includeKinds : config.excludeKinds;
        if (isKindsSection(t)) {
            o.kinds = QSet<qint64>(kinds.begin(), kinds.end());
            o.initiallyExpanded = !kinds.isEmpty();
        } else {
            o.keywords = t == PlusFilterSectionType::includeKeywords ? config.includeKeywords : config.excludeKeywords;
        }
        o.showClear = advanced;
        o.onKindsChanged = [this, t](QSet<qint64> k) {
            if (m_onChanged)
                m_onChanged(PlusFilterEdits::withKinds(m_config, t, k));
        };
        o.onKeywordsChanged = [this, t](QStringList w) {
            if (m_onChanged)
                m_onChanged(PlusFilterEdits::withKeywords(m_config, t, w));
        };
        auto* card = new PlusFilterSectionCard(std::move(o), this);
        m_sections << card;
        col->addWidget(card);
    }
    col->addStretch(1);
}

PlusFilterSectionCard* PlusFilterTab::section(PlusFilterSectionType type) const
{
    for (PlusFilterSectionCard* c : m_sections)
        if (c->accessibleName() == PlusFilterTexts::sectionTitle(type))
            return c;
    return nullptr;
}

void PlusFilterTab::setConfig(const PlusFlashFilterConfig& config)
{
    m_config = config;
    if (m_match)
        m_match->setMode(config.matchMode);
    for (PlusFilterSectionType t : {PlusFilterSectionType::excludeKinds, PlusFilterSectionType::includeKinds,
                                    PlusFilterSectionType::excludeKeywords, PlusFilterSectionType::includeKeywords}) {
        PlusFilterSectionCard* c = section(t);
        if (!c)
            continue;
        const QList<qint64>& kinds = t == PlusFilterSectionType::includeKinds ? config.includeKinds : config.excludeKinds;
        if (isKindsSection(t))
            c->setSelection(QSet<qint64>(kinds.begin(), kinds.end()), {});
        else
            c->setSelection({}, t == PlusFilterSectionType::includeKeywords ? config.includeKeywords : config.excludeKeywords);
    }
}

// --- panel ---

PlusFilterPopupPanel::PlusFilterPopupPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plusFilterPanel"));
    PlusFilterMag& mag = PlusFilterMag::instance();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 4, 16, 0);
    col->setSpacing(0);
    m_tabs = new PlusFilterTabBar(mag.lastTab, [this](PlusFilterPanelTab t) { selectTab(t); }, this);
    col->addWidget(m_tabs);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    col->addWidget(m_scroll, 1);
    mag.beginEditing();
    connect(&mag, &PlusFilterMag::changed, this, [this] { rebuild(); });
    PlusFilterKinds::ensureLoaded();
    selectTab(mag.lastTab);
}

void PlusFilterPopupPanel::selectTab(PlusFilterPanelTab tab)
{
    PlusFilterMag& mag = PlusFilterMag::instance();
    mag.lastTab = tab;
    m_tabs->setCurrent(tab);
    auto changed = [](PlusFlashFilterConfig c) { PlusFilterMag::instance().updateDraft(c); };
    if (tab == PlusFilterPanelTab::quick)
        m_tab = new PlusFilterQuickTab(mag.draft(), changed);
    else
        m_tab = new PlusFilterAdvancedTab(mag.draft(), changed);
    m_tab->setAutoFillBackground(false);
    m_scroll->setWidget(m_tab); // the old tab goes
    m_tab->setAutoFillBackground(false);
}

void PlusFilterPopupPanel::rebuild()
{
    if (m_tab)
        m_tab->setConfig(PlusFilterMag::instance().draft());
}

PlusFilterHeaderActions::PlusFilterHeaderActions(std::function<void()> onReset, std::function<void()> onSave, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("plusFilterHeaderActions"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_reset = new PlusFilterTextButton(QStringLiteral("重置"), 14, 400, false, std::move(onReset), this);
    m_reset->setObjectName(QStringLiteral("plusFilterReset"));
    m_save = new PlusFilterTextButton(QStringLiteral("保存"), 14, 600, true, std::move(onSave), this);
    m_save->setObjectName(QStringLiteral("plusFilterSave"));
    row->addWidget(m_reset);
    row->addWidget(m_save);
}

RightSlidePopupPanel* PlusFilterActions::openPlusFilterPanel(QWidget* context)
{
    PlusFilterMag::instance().beginEditing();
    auto* title = new QWidget;
    title->setObjectName(QStringLiteral("plusFilterTitle"));
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(RightSlidePopupPanel::title(QStringLiteral("高级过滤")));
    auto* badge = plusFilterLabel(QStringLiteral("PLUS专属"), 11, 600, SkinMgr::onpluslight(), title);
    badge->setObjectName(QStringLiteral("plusFilterBadge"));
    badge->setContentsMargins(6, 1, 6, 1);
    badge->setAutoFillBackground(true);
    QPalette bp = badge->palette();
    bp.setColor(QPalette::Window, SkinMgr::pluslight());
    badge->setPalette(bp);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto panel = std::make_shared<QPointer<RightSlidePopupPanel>>();
    auto* actions = new PlusFilterHeaderActions([] { PlusFilterMag::instance().resetDraft(); },
                                                [panel] {
                                                    PlusFilterMag::instance().saveDraft();
                                                    if (*panel && !(*panel)->isClosing())
                                                        (*panel)->close();
                                                });
    auto* body = new PlusFilterPopupPanel;
    *panel = RightSlidePopupPanel::push(context, body, title, kPanelWidth, actions, false, QStringLiteral("plusFilterSlide"));
    if (!*panel) { // no window to slide into
        delete body;
        delete title;
        delete actions;
    }
    return *panel;
}

} // namespace app
