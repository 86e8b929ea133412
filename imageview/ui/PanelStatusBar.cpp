#include "imageview/ui/PanelStatusBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <numeric>

PanelStatusBar::PanelStatusBar(std::vector<int> widths, int height, QWidget* parent)
    : QWidget(parent), m_widths(std::move(widths)), m_texts(m_widths.size()), m_height(height)
{
    // The Ignored horizontal policy, together with a minimumSizeHint of zero width, lets a layout
    // make the bar narrower than its panels.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(height);
}

QString PanelStatusBar::panelText(int panel) const
{
    return panel >= 0 && panel < panelCount() ? m_texts[static_cast<size_t>(panel)] : QString();
}

void PanelStatusBar::setPanelText(int panel, const QString& text)
{
    // An unchanged text returns early, with no width check and no repaint.
    if (panel < 0 || panel >= panelCount() || m_texts[static_cast<size_t>(panel)] == text)
        return;
    m_texts[static_cast<size_t>(panel)] = text;
    int& width = m_widths[static_cast<size_t>(panel)];
    // A text of no more characters than the panel holds of the font's widest one fits without measuring it: the
    // readings that change at each move of the pointer.
    const QFontMetrics metrics = fontMetrics();
    // The room is the panel's width minus 7 pixels: 2 for the gap between panels, 3 on the left
    // and 2 on the right.
    const int room = textArea(0, width).width();
    // With 70 pixels of room and a widest glyph of 10 pixels, texts of up to 7 characters are not
    // measured. An 8-character text is measured, and the panel grows by the amount it overflows.
    // Widths never shrink.
    if (static_cast<qsizetype>(room / std::max(1, metrics.maxWidth())) < text.size())
        width += std::max(0, metrics.horizontalAdvance(text) - room);
    update();
}

bool PanelStatusBar::showsWhole(int panel) const
{
    if (panel < 0 || panel >= panelCount())
        return false;
    const int width = m_widths[static_cast<size_t>(panel)];
    return fontMetrics().horizontalAdvance(m_texts[static_cast<size_t>(panel)]) <= textArea(0, width).width();
}

QRect PanelStatusBar::textArea(int x, int width) const
{
    // A panel of width 100 at x 0 draws its frame 98 pixels wide, and its text goes from x 3 over
    // 93 pixels.
    return QRect(x, 0, width - 2, m_height).adjusted(3, 0, -2, 0);
}

QSize PanelStatusBar::sizeHint() const
{
    // The sum of the widths, including those that grew, so a layout with room shows every panel
    // whole.
    return {std::accumulate(m_widths.begin(), m_widths.end(), 0), m_height};
}

QSize PanelStatusBar::minimumSizeHint() const
{
    return {0, m_height};
}

void PanelStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.frameShape = QFrame::Panel;
    frame.state |= QStyle::State_Sunken;
    frame.lineWidth = 1;
    int x = 0;
    // Drawing stops at the first panel that starts at or past the widget's right edge; the last
    // panel drawn may be cut off.
    for (size_t i = 0; i < m_widths.size() && x < width(); ++i) {
        const QRect panel(x, 0, m_widths[i] - 2, height());
        frame.rect = panel;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
        painter.drawText(textArea(x, m_widths[i]), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_texts[i]);
        x += m_widths[i];
    }
}
