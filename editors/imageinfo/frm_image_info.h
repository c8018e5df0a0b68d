#pragma once
// The image information window of a picture element: a thumbnail of the
// stored picture, the source file's name and folder, the picture's size, the
// stored file's date and size, and the EXIF values of the stored picture.

#include "editors/imageinfo/exif_values.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QListWidget;
class QPushButton;
class QLabel;
class QTabWidget;
class TFBImageObject;
class TImgView32;
class TLanguageSource;
namespace Ui {
class TfrmImageInfo;
}

class TfrmImageInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImageInfo(QWidget *parent = nullptr);
    ~TfrmImageInfo() override;

    void FillInfo(TFBImageObject &Image);
    // The same for a stored picture and its source file (what FillInfo
    // reads from the element's record).
    void FillInfoFromFiles(const QString &StoredFile, const QString &SourceFile);

    // The texts the values are shown with, from the language file.
    TExifTexts ExifTexts() const;
    // The rows of lbInfo as "caption|value".
    QStringList Rows() const;
    QString SourceFile() const { return sourceFile_; }

    QTabWidget *PageControl() const;
    QLabel *labInfo1() const;
    QLabel *labInfo2() const;
    QLabel *labNotFound() const;
    TImgView32 *Image() const;
    QPushButton *btExplorer() const;
    QPushButton *btHelp() const;
    QPushButton *btClose() const;
    QListWidget *lbInfo() const;
    TLanguageSource *LanguageSource() const { return lng_; }

public slots:
    void btHelpClick();
    void btExplorerClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void ShowThumbnail(const QString &StoredFile, int Width, int Height);
    void UpdateInfoText();

    std::unique_ptr<Ui::TfrmImageInfo> ui_;
    TLanguageSource *lng_ = nullptr;
    QString sourceFile_;
    QStringList infoLines_; // labInfo2's lines, the folder still whole
    QSize imageBox_;
};

// Shows the window for a picture element, modally.
void ShowImageInfo(TFBImageObject &Image);
