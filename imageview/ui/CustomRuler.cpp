/*
 * Implements the ruler widget. The property setters store a value and repaint only when it
 * changes. paintEvent asks Layout, and through it LayOutRuler, for the ticks and labels, then
 * draws them over the background with the optional raised frame on top. A left-button drag only
 * reports BeginChange, Changed and StopChanged; it stores no position.
 */
#include "imageview/ui/CustomRuler.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

TGraphicRuler::TGraphicRuler(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent); // the paint covers the whole control: no background erase
    setAutoFillBackground(false);
    // Starts at the size hint, 100 by 26.
    resize(sizeHint());
}

QFont TGraphicRuler::DefaultFont()
{
    QFont font("DejaVu Serif");
    font.setPointSize(7);
    return font;
}

template <class T>
void TGraphicRuler::change(T& field, const T& value)
{
    // An equal value returns early, so setting a property to its current value costs no paint.
    if (field == value)
        return;
    field = value;
    // repaint() paints at once, before the setter returns. setScroll below uses update() instead,
    // which only schedules a paint.
    repaint();
}

void TGraphicRuler::setDivisions(TDivType divisions)
{
    change(m_divisions, divisions);
}

void TGraphicRuler::setBackColor(const QColor& colour)
{
    change(m_backColor, colour);
}

void TGraphicRuler::setRulerColor(const QColor& colour)
{
    change(m_rulerColor, colour);
}

void TGraphicRuler::setFont(const QFont& font)
{
    change(m_font, font);
}

void TGraphicRuler::setFontColor(const QColor& colour)
{
    change(m_fontColor, colour);
}

void TGraphicRuler::setFramed(bool framed)
{
    change(m_framed, framed);
}

void TGraphicRuler::setDirection(TRulerDir direction)
{
    change(m_direction, direction);
}

void TGraphicRuler::setScale(float scale)
{
    change(m_scale, scale);
}

void TGraphicRuler::setDelta(double delta)
{
    change(m_delta, delta);
}

void TGraphicRuler::setScroll(int32_t scroll)
{
    if (m_scroll == scroll)
        return;
    m_scroll = scroll;
    update();
}

QString TGraphicRuler::GetDivisionsName() const
{
    const std::string_view name = DivisionsName(m_divisions);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

void TGraphicRuler::SetDivisionsByName(const QString& name)
{
    // An unknown name leaves m_divisions as it was, and nothing is repainted.
    DivisionsByName(name.toStdString(), m_divisions);
}

RulerLayout TGraphicRuler::Layout() const
{
    const bool horizontal = m_direction == rdHorizontal;
    // The length and the origin follow the direction: the width and X0 for a horizontal ruler, the
    // height and Y0 for a vertical one.
    return LayOutRuler({.division = m_divisions,
                        .direction = m_direction,
                        .length = horizontal ? width() : height(),
                        .scale = m_scale,
                        .scroll = m_scroll,
                        .delta = m_delta,
                        .origin = horizontal ? m_x0 : m_y0});
}

void TGraphicRuler::paintEvent(QPaintEvent*)
{
    // Counts every paint; PaintCount reports the total.
    ++m_paints;
    QPainter p(this);
    // The fill is required, because WA_OpaquePaintEvent means Qt does not erase the control first.
    p.fillRect(rect(), m_backColor);
    const RulerLayout layout = Layout();
    const bool horizontal = m_direction == rdHorizontal;
    p.setPen(QPen(m_rulerColor, 1));
    // A tick runs from its start toward the base line (the last row or column), which it does not touch.
    // A ruler thinner than a tick's start shows no such tick.
    for (const RulerTick& t : layout.ticks) {
        const int at = static_cast<int>(t.position);
        // For example, on a ruler 26 pixels thick a tick with shortEnd 0 ends at 24. A tick
        // starting at 30 then has end 24 < 30 and is skipped.
        const int end = (horizontal ? height() : width()) - 2 - t.shortEnd;
        if (end < t.start)
            continue;
        if (horizontal)
            p.drawLine(at, t.start, at, end);
        else
            p.drawLine(t.start, at, end, at);
    }
    p.setFont(m_font);
    p.setPen(m_fontColor);
    const QFontMetrics metrics(m_font);
    for (const RulerLabel& l : layout.labels) {
        const QString text = QString::fromStdString(l.text);
        const int textWidth = metrics.horizontalAdvance(text);
        const int at = static_cast<int>(l.position);
        if (horizontal) {
            // The baseline sits at the ascent, so the text's top meets the top edge. A label at
            // its start is left-aligned at its position; any other label is centred there. For
            // example, 20 pixels of text at 100 starts at 90.
            p.drawText(l.atStart ? at : at - textWidth / 2, metrics.ascent(), text);
        } else {
            // Turned a quarter to the left, reading upwards, its top at the left edge.
            p.save();
            // After the -90 degree turn, the text runs upward from at + textWidth/2, so it ends at
            // at - textWidth/2 and is centred on its position.
            p.translate(0, at + textWidth / 2);
            p.rotate(-90);
            p.drawText(0, metrics.ascent(), text);
            p.restore();
        }
    }
    // The frame is drawn last, over the ticks and labels. The false argument makes it raised
    // rather than sunken.
    if (m_framed)
        qDrawShadePanel(&p, rect(), palette(), false, 1);
}

void TGraphicRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Only the left button starts a drag. The event still goes on to QWidget afterwards.
        emit BeginChange();
    }
    QWidget::mousePressEvent(event);
}

void TGraphicRuler::mouseMoveEvent(QMouseEvent* event)
{
    // Changed fires on every move while the drag is on and the left button is held; no position
    // goes with it.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        emit Changed();
    QWidget::mouseMoveEvent(event);
}

void TGraphicRuler::mouseReleaseEvent(QMouseEvent* event)
{
    // A release of the left button without a drag that started here emits nothing.
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        emit StopChanged();
    }
    QWidget::mouseReleaseEvent(event);
}
