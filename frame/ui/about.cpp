/*
 * Builds the frameless, modal box that serves both as the login and as the about screen. The
 * constructor makes the picture, the version line and both panels. FormShow runs at each showing
 * and picks the login panel or the about panel from `mode`, resets the result flags and centres
 * the box. A login attempt goes through CheckLogin and counts down `attempts`. The override of
 * done() turns every way the box closes into the `left` flag that the caller reads.
 */
#include "frame/ui/about.h"
#include "platform/UiText.h"

#include "frame/core/SystemValues.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/QtMessageSink.h"
#include "frame/qt/LangText.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <sqlite3.h>

#ifndef KX_VERSION
// Without a version from the build, VersionText reads "KX_Viewer 0".
#define KX_VERSION "0"
#endif

namespace {

// The picture fills the full client height at a fixed width; the side panels take the remaining
// 360 px of the 560.
constexpr int kClientWidth = 560, kClientHeight = 320, kPictureWidth = 200;

// The picture: the program's initials on a dark blue ground with a few scan lines.
QPixmap picture()
{
    QPixmap pix(kPictureWidth, kClientHeight);
    QPainter p(&pix);
    // A vertical gradient, dark blue at the top fading to near black at the bottom.
    QLinearGradient ground(0, 0, 0, kClientHeight);
    ground.setColorAt(0, QColor(0x10, 0x24, 0x48));
    ground.setColorAt(1, QColor(0x02, 0x08, 0x18));
    p.fillRect(pix.rect(), ground);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3a, 0x6e, 0xb0, 90), 1));
    // One translucent line every 12 px from y = 20: 20, 32 and so on up to 308, 25 lines in all.
    for (int y = 20; y < kClientHeight; y += 12)
        p.drawLine(0, y, kPictureWidth, y);
    p.setPen(QPen(QColor(0x9c, 0xc8, 0xff), 3));
    // The circle has its centre at (100, 130); the text rectangle below spans y 60 to 200, so its
    // centre is also at y = 130 and the initials sit in the middle of the ring.
    p.drawEllipse(QPoint(kPictureWidth / 2, 130), 70, 70);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(64);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 60, kPictureWidth, 140), Qt::AlignCenter, "KX");
    return pix;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent, MessageSink* messages)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_ownMessages(messages ? nullptr : std::make_unique<QtMessageSink>(this)),
      m_messages(messages ? messages : m_ownMessages.get())
{
    setObjectName("AboutBox");
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);

    imgPicture = new QLabel(this);
    imgPicture->setPixmap(picture());
    imgPicture->setFixedSize(kPictureWidth, kClientHeight);

    auto* side = new QWidget(this);
    lblVersion = new QLabel(VersionText(), side);
    lblVersion->setObjectName("lblVersion");
    QFont big = lblVersion->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    lblVersion->setFont(big);

    pnlLogin = new QWidget(side);
    pnlLogin->setObjectName("pnlLogin");
    pnlLogin->setAutoFillBackground(true);
    QPalette white = pnlLogin->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    pnlLogin->setPalette(white);
    lblUser = new QLabel(pnlLogin);
    lblPassword = new QLabel(pnlLogin);
    txtUser = new QLineEdit(pnlLogin);
    txtUser->setObjectName("txtUser");
    txtPassword = new QLineEdit(pnlLogin);
    txtPassword->setObjectName("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet("lineedit-password-character: 42"); // '*'
    // The buddies let a mnemonic in a label's caption move the focus to its line edit.
    lblUser->setBuddy(txtUser);
    lblPassword->setBuddy(txtPassword);
    btnLoginOk = new QPushButton(pnlLogin);
    btnLoginOk->setObjectName("btnLoginOk");
    btnLoginOut = new QPushButton(pnlLogin);
    btnLoginOut->setObjectName("btnLoginOut");
    auto* grid = new QGridLayout(pnlLogin);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->addWidget(lblUser, 0, 0);
    grid->addWidget(txtUser, 0, 1, 1, 2);
    grid->addWidget(lblPassword, 1, 0);
    grid->addWidget(txtPassword, 1, 1, 1, 2);
    // The empty stretch row pushes the two buttons to the bottom of the white panel.
    grid->setRowStretch(2, 1);
    grid->addWidget(btnLoginOk, 3, 1);
    grid->addWidget(btnLoginOut, 3, 2);

    pnlAbout = new QWidget(side);
    pnlAbout->setObjectName("pnlAbout");
    auto* aboutText = new QLabel(pnlAbout);
    aboutText->setText(QString("Qt %1\nSQLite %2\nDCMTK, Crypto++, libjpeg, OpenJPEG, PCRE2, libxml2")
                           .arg(qVersion(), sqlite3_libversion()));
    aboutText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnAboutOk = new QPushButton(pnlAbout);
    btnAboutOk->setObjectName("btnAboutOk");
    auto* aboutLayout = new QVBoxLayout(pnlAbout);
    aboutLayout->addWidget(aboutText, 1);
    aboutLayout->addWidget(btnAboutOk, 0, Qt::AlignRight);

    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->addWidget(lblVersion);
    sideLayout->addWidget(pnlLogin, 1);
    // Both panels sit in the layout at the same time; FormShow hides one of them, so the box shows
    // only one at a time.
    sideLayout->addWidget(pnlAbout, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(imgPicture);
    layout->addWidget(side, 1);

    connectGuarded(btnLoginOk, &QPushButton::clicked, this, btnLoginOk, &TAboutBox::btnLoginOkClick);
    connectGuarded(btnLoginOut, &QPushButton::clicked, this, btnLoginOut, &TAboutBox::btnLoginOutClick);
    connectGuarded(btnAboutOk, &QPushButton::clicked, this, btnAboutOk, &QDialog::accept);
    // The captions are left empty until this call, which can be repeated to pick up another text
    // table.
    initLanguageControls();
}

TAboutBox::~TAboutBox() = default;

QString TAboutBox::VersionText() const
{
    // Adjacent string literals join at compile time, so the version is fixed in the binary.
    return QStringLiteral("KX_Viewer " KX_VERSION);
}

void TAboutBox::initLanguageControls()
{
    lblUser->setText(LangQText(1055, "User"));
    lblPassword->setText(LangQText(1065, "Password"));
    btnLoginOk->setText(LangQText(1066, "OK"));
    btnLoginOut->setText(LangQText(1067, "Log out"));
    btnAboutOk->setText(LangQText(1066, "OK"));
}

MessageSink& TAboutBox::Messages() const
{
    return *m_messages;
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TAboutBox::FormShow()
{
    // Any mode other than 0 shows the about panel.
    const bool login = mode == 0;
    pnlAbout->setVisible(!login);
    pnlLogin->setVisible(login);
    // The designed size, or what the texts of the panel shown need in the system's font where that is more.
    setFixedSize(QSize(kClientWidth, kClientHeight).expandedTo(layout()->totalMinimumSize()));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    btnLoginOk->setDefault(login);
    btnAboutOk->setDefault(!login);
    if (login) {
        // The flags are reset at each showing, so a box shown again does not keep the result of an
        // earlier login.
        left = false;
        m_admitted = false;
        txtUser->setFocus();
    } else {
        btnAboutOk->setFocus();
    }
}

void TAboutBox::btnLoginOkClick()
{
    // The attempt is counted before the check, so an exception or a refused login uses it up too;
    // with 3 allowed, the third failure brings the count to 0 and closes the box.
    --attempts;
    try {
        switch (CheckLogin(txtUser->text().toStdString(), txtPassword->text().toStdString())) {
        case LoginCheck::Admitted:
            txtUser->clear();
            txtPassword->clear();
            // Set before accept(), because done() reads it to decide `left`.
            m_admitted = true;
            accept();
            return;
        case LoginCheck::EmptyPassword:
            Messages().warning(UiText(1060, "The password cannot be empty."));
            txtPassword->setFocus();
            break;
        case LoginCheck::Mismatch:
            Messages().warning(UiText(1061, "Wrong user name or password."));
            txtUser->setFocus();
            break;
        }
    } catch (const std::exception& e) { // the values cannot be read: the attempt has failed
        Messages().error(e.what());
        txtUser->setFocus();
    }
    // Only failed attempts reach this point; a successful login has already returned.
    if (attempts <= 0) {
        left = true;
        reject();
    }
}

void TAboutBox::btnLoginOutClick()
{
    // done() sets `left` again from the result; with reject() in login mode that result is also
    // true.
    left = true;
    reject();
}

// Every way out of the login panel but a login leaves it (Exit, Escape, the window manager's close).
void TAboutBox::done(int result)
{
    // Outside login mode `left` is not touched, so the about box leaves it as the caller set it.
    if (mode == 0)
        left = !(m_admitted && result == QDialog::Accepted);
    QDialog::done(result);
}
