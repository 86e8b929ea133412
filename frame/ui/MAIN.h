#pragma once
// The MDI main window of KX_Viewer. Creating it runs the start-up steps (FormCreate); closing it runs the
// shut-down steps (FormClose). It uses the globals AppFolder and ConfFile, which the program start sets first.
#include <QMainWindow>

class QMdiArea;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* mdiArea() const { return m_mdi; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();

    QMdiArea* m_mdi = nullptr;
};
