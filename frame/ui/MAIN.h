#pragma once
// The MDI main window of KX_Viewer.
#include <QMainWindow>

class QMdiArea;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* mdiArea() const { return m_mdi; }

private:
    QMdiArea* m_mdi = nullptr;
};
