/*
 * Implements the strip's track bar, digit display and glyph buttons. The track bar mutes its own
 * change signal while a setter changes the range or position, and setPosition then raises it once.
 * The digit display paints its number as silver line segments on black. GlyphButton builds a
 * fixed-size black button with a drawn icon and a tooltip.
 */
#include "preview/ui/StripControls.h"

#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/DrawnIcon.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace {

constexpr int kDigitWidth = 6;
constexpr int kDigitHeight = 12;
constexpr int kDigitGap = 1;
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Segments a..g of a seven-segment digit: top, top right, bottom right, bottom, bottom left, top left, middle.
constexpr std::array<uint8_t, 10> kSegments{0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void drawDigit(QPainter& p, int x, int y, char c)
{
    // Lines run from pixel 0 to width − 1 and height − 1. The middle row is 5 for a 12-pixel
    // digit.
    const int w = kDigitWidth - 1, h = kDigitHeight - 1, m = h / 2;
    if (c == '-') {
        p.drawLine(x, y + m, x + w, y + m);
        return;
    }
    // Any character other than a digit or '-' draws nothing, but paintEvent still gives it a
    // digit's place.
    if (c < '0' || c > '9')
        return;
    const uint8_t s = kSegments[static_cast<size_t>(c - '0')];
    const QLine lines[7] = {{x, y, x + w, y},         {x + w, y, x + w, y + m}, {x + w, y + m, x + w, y + h},
                            {x, y + h, x + w, y + h}, {x, y + m, x, y + h},     {x, y, x, y + m},
                            {x, y + m, x + w, y + m}};
    // Bit k of the digit's entry draws lines[k].
    for (int k = 0; k < 7; ++k)
        if (s & (1 << k))
            p.drawLine(lines[k]);
}

} // namespace

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 100);
    setValue(0);
    setTickPosition(QSlider::NoTicks);
    setStyleSheet("QSlider::groove:horizontal { background: #202020; height: 4px; }"
                  "QSlider::handle:horizontal { background: #808080; width: 8px; margin: -6px 0; }");
    // A user's move raises changed unless one of the setters is running.
    connectGuarded(this, &QSlider::valueChanged, this, this, [this] {
        if (!m_quiet)
            emit changed();
    });
}

void TrackBar::setMin(int v)
{
    m_quiet = true;
    setMinimum(v);
    m_quiet = false;
}

void TrackBar::setMax(int v)
{
    m_quiet = true;
    setMaximum(v);
    m_quiet = false;
}

void TrackBar::setPosition(int v)
{
    m_quiet = true;
    // The clamp keeps the position in range: 150 with range 0..100 becomes 100. changed follows
    // even when the value did not move.
    setValue(std::clamp(v, minimum(), maximum()));
    m_quiet = false;
    emit changed();
}

DigitDisplay::DigitDisplay(int value, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), m_value(value), m_alignment(alignment)
{
    setFixedHeight(kDigitHeight);
}

void DigitDisplay::setValue(int value)
{
    // An unchanged value schedules no repaint.
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void DigitDisplay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setPen(kSilver);
    const QString text = QString::number(m_value);
    // The digits' total width: three digits take 3 × 7 − 1 = 20 pixels, so a right-aligned number
    // starts 20 pixels from the right edge.
    const int width = static_cast<int>(text.size()) * (kDigitWidth + kDigitGap) - kDigitGap;
    int x = m_alignment.testFlag(Qt::AlignRight) ? this->width() - width : 0;
    for (QChar c : text) {
        drawDigit(p, x, 0, c.toLatin1());
        x += kDigitWidth + kDigitGap;
    }
}

QToolButton* GlyphButton(QWidget* parent, const char* name, std::string_view strokes, const QString& hint, int x, int y)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setGeometry(x, y, 25, 25);
    button->setIcon(DrawnIcon(strokes));
    button->setIconSize(QSize(19, 19));
    button->setToolTip(hint);
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet("QToolButton { background: black; border: 1px solid black; }"
                          "QToolButton:hover, QToolButton:pressed { border: 1px solid #808080; }");
    return button;
}
