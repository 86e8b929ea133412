#pragma once
// The preferences dialog: a tree of eight pages (general, archive, video and Flash, the local network peer
// with the echo, send, receive and retrieve pages below it) over every setting a user may change, the login
// values, the log of logins, the archive's size and the free space, and the machine's host name and IPv4
// addresses. It is not modal and frees itself when closed. Apply writes every control's setting through
// TConfFile (each key's own check applies); the controls are bound to their keys by preferences::Controls().
#include "frame/core/PreferenceControls.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

class MessageSink;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TPreference : public QDialog {
    Q_OBJECT
public:
    // Builds and fills the dialog (its creation steps). Messages go to `messages`.
    explicit TPreference(MessageSink& messages, QWidget* parent = nullptr);
    ~TPreference() override;

    // The bound control of that name (see preferences::Controls), or any other named control; none when absent.
    QWidget* Control(const QString& name) const;
    // What a bound control shows: a box "1" or "0", a list its chosen entry's text, a number in decimal.
    QString ControlText(const preferences::Control& control) const;
    // Sets a bound control as a user would (a box from "1"/"0", a list by an entry's text, a number); false
    // when the value does not fit the control.
    bool SetControlText(const preferences::Control& control, const QString& value);

    // Writes the settings; false, with nothing written, when a value cannot be converted (the user was told
    // and the focus is on its box).
    bool btnApplyClick();
    // The maximum size as its readers take it (a number above 0, or nothing), and the message that refuses one.
    static bool MaximumSizeAccepted(const std::string& text);
    static std::string MaximumSizeRefused(const std::string& text);
    void btnOKClick();
    void btnCloseClick();
    void btnPwdClick();
    // The maximum archive size was left: larger than the free space of the images folder's drive, or not a
    // number, the user is told and the box keeps the focus. Not a number, it is told only when the focus goes on to
    // another control of the dialog than Apply and OK (which refuse it themselves), never when it goes to another
    // window.
    void txt_localdb_max_dimExit();
    void tvPreferenceChange(QTreeWidgetItem* node);
    void cmbLangChange();
    void initLanguageControls();

    // The host name box and the address list.
    QString HostName() const;
    QStringList Addresses() const;
    // The log grid's rows: login and logout times.
    std::vector<std::pair<QString, QString>> LogRows() const;

protected:
    bool event(QEvent* e) override;

private:
    struct Caption {
        QWidget* widget;
        int id;
        const char* english;
        const char* form; // "", "+" (a blank before), "++" (a blank on both sides)
    };

    void BuildWindow();
    // Apply's check of the temporary folder (absolute, ending in '/'); false when the user was told why not.
    bool AcceptTemporaryFolder(const std::string& folder);
    QWidget* BuildGeneralPage();
    QWidget* BuildArchivePage();
    QWidget* BuildVideoPage();
    QWidget* BuildNetworkPanel();
    QWidget* BuildEchoPage();
    QWidget* BuildSendPage();
    QWidget* BuildReceivePage();
    QWidget* BuildRetrievePage();
    void FillControls();
    void FillNetwork();
    void FillLog();
    void ConnectRules();
    void WriteControl(const preferences::Control& control);
    void ChooseFolder(QLineEdit* box);
    void ChooseWaveFile();
    // The JPEG or Flash quality group's title: its name and the slider's value.
    void ShowSliderCaption(QGroupBox* group, int value);

    // Widget makers: each control is named and kept under its name.
    template <class W>
    W* named(W* widget, const QString& name);
    QWidget* bound(const settings::Key& key);
    QWidget* makeBound(const preferences::Control& control);
    QLabel* label(int id, const char* english, const char* form = "");
    QLabel* fixedLabel(const QString& text);
    QWidget* withButton(QWidget* box, QAbstractButton* button);
    QAbstractButton* folderButton(QLineEdit* box, const QString& name);
    void caption(QWidget* widget, int id, const char* english, const char* form = "");

    MessageSink& m_messages;
    std::string m_chosenLanguage;
    std::vector<std::string> m_mediumValues;
    std::map<QString, QWidget*> m_controls;
    std::vector<Caption> m_captions;
    QTreeWidget* m_tree = nullptr;
    QStackedWidget* m_pages = nullptr;
    QStackedWidget* m_networkPages = nullptr;
    QWidget* m_networkPanel = nullptr;
    QCheckBox* m_chkTimeout = nullptr;
    QCheckBox* m_chkLogin = nullptr;
    QGroupBox* m_loginValues = nullptr;
    QLineEdit* m_txtUser = nullptr;
    QLineEdit* m_txtOldPwd = nullptr;
    QLineEdit* m_txtNewPwd = nullptr;
    QTableWidget* m_log = nullptr;
    QLineEdit* m_hostName = nullptr;
    QListWidget* m_addresses = nullptr;
    QGroupBox* m_jpegGroup = nullptr;
    QGroupBox* m_flashGroup = nullptr;
    QLabel* m_freeSpace = nullptr;
    int64_t m_freeMiB = 0;
    bool m_checkingMaxDim = false;
};
