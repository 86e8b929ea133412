#pragma once
// The about and login box: made once by the main window's start-up and kept for the run. No border, always on
// top, centred on the desktop. A picture and the version are always shown; beside them either the login panel
// (user name, password shown as "*", OK and Exit) or the about panel (with an OK that closes the box).
// The caller sets `mode` (and `attempts`), shows the box modally and reads `left` afterwards.
#include <QDialog>

#include <memory>

class MessageSink;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // Warnings of the login go to `messages`; none: message boxes over this box.
    explicit TAboutBox(QWidget* parent = nullptr, MessageSink* messages = nullptr);
    ~TAboutBox() override;

    int mode = 0;      // 0 login, 1 about
    bool left = false; // the user left the login box (Exit, a third failed attempt, any close but a login)
    int attempts = 3;  // attempts still allowed in login mode

    // Captions from the text table.
    void initLanguageControls();

    // OK of the login panel: one attempt. Exit: the user leaves.
    void btnLoginOkClick();
    void btnLoginOutClick();

    QLineEdit* UserBox() const { return txtUser; }
    QLineEdit* PasswordBox() const { return txtPassword; }
    QPushButton* LoginOkButton() const { return btnLoginOk; }
    QPushButton* LoginOutButton() const { return btnLoginOut; }
    QPushButton* AboutOkButton() const { return btnAboutOk; }
    QWidget* LoginPanel() const { return pnlLogin; }
    QWidget* AboutPanel() const { return pnlAbout; }
    QString VersionText() const;

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    void done(int result) override;

private:
    void FormShow();
    MessageSink& Messages() const;

    std::unique_ptr<MessageSink> m_ownMessages;
    MessageSink* m_messages = nullptr;
    bool m_admitted = false; // this showing ended in a login
    QLabel* imgPicture = nullptr;
    QLabel* lblVersion = nullptr;
    QWidget* pnlLogin = nullptr;
    QLabel* lblUser = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtUser = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* btnLoginOk = nullptr;
    QPushButton* btnLoginOut = nullptr;
    QWidget* pnlAbout = nullptr;
    QPushButton* btnAboutOk = nullptr;
};
