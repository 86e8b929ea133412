#pragma once
// A status bar of panels, each showing one text. A panel is as wide as it was made, or as its widest text so far
// (a reading with a long unit); the panels after it move along. Unlike a QStatusBar it asks for no width of its
// own, so the window it sits in may be narrower than its panels: the bar is clipped at the window's edge.
#include <QString>
#include <QWidget>

#include <vector>

class PanelStatusBar final : public QWidget {
    Q_OBJECT
public:
    PanelStatusBar(std::vector<int> widths, int height, QWidget* parent);

    int panelCount() const { return static_cast<int>(m_texts.size()); }
    QString panelText(int panel) const;
    // A panel outside the bar is ignored; a text wider than its panel widens it.
    void setPanelText(int panel, const QString& text);
    // Whether the panel's text shows whole, not clipped at the panel's edge.
    bool showsWhole(int panel) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where a panel of `width` pixels that starts at `x` shows its text.
    QRect textArea(int x, int width) const;

    std::vector<int> m_widths;
    std::vector<QString> m_texts;
    int m_height;
};
