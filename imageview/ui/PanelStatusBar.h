#pragma once
// A status bar of panels of fixed widths, each showing one text clipped to its panel. Unlike a QStatusBar it
// asks for no width of its own, so the window it sits in may be narrower than its panels.
#include <QString>
#include <QWidget>

#include <vector>

class PanelStatusBar final : public QWidget {
    Q_OBJECT
public:
    PanelStatusBar(std::vector<int> widths, int height, QWidget* parent);

    int panelCount() const { return static_cast<int>(m_texts.size()); }
    QString panelText(int panel) const;
    // A panel outside the bar is ignored.
    void setPanelText(int panel, const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int> m_widths;
    std::vector<QString> m_texts;
    int m_height;
};
