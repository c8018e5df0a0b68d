#pragma once
// The program's one message dialog: message, icon, optional check boxes,
// radio buttons or edit field, and translated buttons, laid out in dialog
// units of its font and mirrored for right-to-left languages.

#include "core/i18n/message_dlg.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TLanguageSource;

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget *parent = nullptr);
    ~TMessageForm() override;

    TLanguageSource *LanguageSource() const { return lngSource_; }
    int HelpContext() const { return helpCtx_; }
    const QString &HelpFile() const { return helpFile_; }

    // What the user chose so far (valid after the dialog closed).
    TMessageDialogResult Result() const;

    QPushButton *Button(TMsgDlgBtn button) const;
    QList<QCheckBox *> CheckBoxes() const { return checkBoxes_; }
    QList<QRadioButton *> RadioButtons() const { return radios_; }
    QLineEdit *Edit() const { return edit_; }
    QLabel *MessageLabel() const { return message_; }

public slots:
    void reject() override;

private:
    friend std::unique_ptr<TMessageForm> CreateLngMessageDialog(const TMessageDialogRequest &);
    void ButtonClick(TMsgDlgBtn button);

    TLanguageSource *lngSource_ = nullptr;
    QLabel *message_ = nullptr;
    QLabel *image_ = nullptr;
    QList<QCheckBox *> checkBoxes_;
    QList<QRadioButton *> radios_;
    QLineEdit *edit_ = nullptr;
    QPushButton *buttons_[kMsgDlgButtonCount] = {};
    TMsgDlgButtons shown_ = 0;
    int helpCtx_ = 0;
    QString helpFile_;
};

// The built, not yet shown dialog of a request.
std::unique_ptr<TMessageForm> CreateLngMessageDialog(const TMessageDialogRequest &request);

// Makes the message dialog family show TMessageForm.
void InstallMessageFormHost();
