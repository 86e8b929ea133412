#include "frame/ui/MAIN.h"

#include <QMdiArea>

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainForm");
    setWindowTitle("KX_Viewer");
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);
    resize(1024, 768);
}

TMainForm::~TMainForm() = default;
