#pragma once
// The QR code dialog: a text typed by the user becomes a QR code picture
// that the main window places on the page.

#include <QDialog>
#include <QImage>
#include <QString>

#include <memory>

class TLanguageSource;
namespace Ui {
class TfrmQRCode;
}

class TfrmQRCode : public QDialog {
    Q_OBJECT
public:
    explicit TfrmQRCode(QWidget *parent = nullptr);
    ~TfrmQRCode() override;

    // The symbol of the current text; null while there is none.
    const QImage &Code() const { return code_; }

public slots:
    void editCodeChange();
    void btHelpClick();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    std::unique_ptr<Ui::TfrmQRCode> ui_;
    TLanguageSource *lng_ = nullptr;
    QImage code_;
};

// Asks for the text and writes its symbol as a JPEG of its own in the
// temporary folder; true with the file's name in FileName, which the
// caller deletes once placed.
bool ShowQRCode(QString &FileName);
// The symbol as the JPEG file ShowQRCode writes ("Tessarine…" + ".jpg" in
// the temporary folder, quality 90); empty when it cannot be written.
QString SaveQRCodePicture(const QImage &Code);
