#pragma once
// The controls of KX_Preview's black strip: a track bar with the contract of the form's sliders, a display of
// silver digits and the glyph buttons.
#include <QSlider>
#include <QToolButton>
#include <QWidget>

#include <string_view>

// A horizontal slider that behaves as the form's track bars: changing the range moves the position into it
// without a change event, and setting the position clamps it to the range and always raises the event, even
// when the position stays. A user's drag raises it too.
class TrackBar final : public QSlider {
    Q_OBJECT
public:
    explicit TrackBar(QWidget* parent = nullptr);

    int Min() const { return minimum(); }
    int Max() const { return maximum(); }
    int Position() const { return value(); }
    void setMin(int v);
    void setMax(int v);
    void setPosition(int v);

signals:
    // OnChange
    void changed();

private:
    bool m_quiet = false;
};

// A number in silver digits of 6 x 12 pixels on black, aligned left or right.
class DigitDisplay final : public QWidget {
    Q_OBJECT
public:
    DigitDisplay(int value, Qt::Alignment alignment, QWidget* parent = nullptr);
    int value() const { return m_value; }
    void setValue(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_value;
    Qt::Alignment m_alignment;
};

// A 25 x 25 button with a drawn glyph (DrawnIcon's strokes) and a hint: black, with a grey border while the
// pointer is over it or it is pressed.
QToolButton* GlyphButton(QWidget* parent, const char* name, std::string_view strokes, const QString& hint, int x, int y);
