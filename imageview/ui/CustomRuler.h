#pragma once
// TGraphicRuler: the ruler control along the top and the left edge of an image window. It paints the ticks
// and labels that LayOutRuler computes for its division (pixels, inches, centimetres, picas or calibrated
// physical units) over its background, and a raised edge around itself while it is framed. It reads nothing of
// the image: the image window sets its division, delta and origin.
//
// Setting a property to a new value repaints at once (X0 and Y0 take effect at the next paint, Scroll
// invalidates); setting the value it has does nothing. A left-button drag tells BeginChange, Changed and
// StopChanged.
#include "imageview/engine/RulerLayout.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class TGraphicRuler : public QWidget {
    Q_OBJECT
public:
    explicit TGraphicRuler(QWidget* parent = nullptr);

    // The labels' font: "MS Serif" 7 point is not on Linux; DejaVu Serif 7 point takes its place.
    static QFont DefaultFont();

    TDivType Divisions() const { return m_divisions; }
    void setDivisions(TDivType divisions);
    void setBackColor(const QColor& colour);
    void setRulerColor(const QColor& colour);
    QFont Font() const { return m_font; }
    void setFont(const QFont& font);
    // The labels' colour (the font's colour).
    void setFontColor(const QColor& colour);
    bool Framed() const { return m_framed; }
    void setFramed(bool framed);
    TRulerDir Direction() const { return m_direction; }
    void setDirection(TRulerDir direction);
    float Scale() const { return m_scale; }
    void setScale(float scale);
    double Delta() const { return m_delta; }
    void setDelta(double delta);
    int32_t X0() const { return m_x0; }
    void setX0(int32_t x0) { m_x0 = x0; }
    int32_t Y0() const { return m_y0; }
    void setY0(int32_t y0) { m_y0 = y0; }
    int32_t Scroll() const { return m_scroll; }
    void setScroll(int32_t scroll);

    // The display name of the division ("Pixels" ... "Calibration").
    QString GetDivisionsName() const;
    // The division of one of the five display names, without repainting; any other text changes nothing.
    void SetDivisionsByName(const QString& name);

    // What a paint draws now.
    RulerLayout Layout() const;
    // Paints so far (for tests).
    int PaintCount() const { return m_paints; }

    QSize sizeHint() const override { return {100, 26}; }

signals:
    void BeginChange();
    void Changed();
    void StopChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    template <class T>
    void change(T& field, const T& value);

    TDivType m_divisions = dvPixels;
    QColor m_backColor = Qt::white;
    QColor m_rulerColor = Qt::black;
    QFont m_font = DefaultFont();
    QColor m_fontColor = Qt::black;
    bool m_framed = true;
    TRulerDir m_direction = rdHorizontal;
    float m_scale = 1.0f;
    double m_delta = 0;
    int32_t m_x0 = 0;
    int32_t m_y0 = 0;
    int32_t m_scroll = 0;
    bool m_dragging = false;
    int m_paints = 0;
};
