#pragma once
// The splash picture shown while the program starts, and again as the about
// box: the lab's picture with the version and copyright texts drawn on it and
// two click areas that open the lab's language page and home page.

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QRgb>

#include <optional>

class QPainter;
class TXShape;

// A click area of the splash from "left,top,right,bottom" or
// "left;top;width;height"; none for fewer than four numbers or an empty area.
std::optional<QRect> ParseSplashLink(const QString &Value);

// A text drawn on the splash: "x;y;font;size;colour;align;text".
struct TSplashText {
    int X = 8;
    int Y = 0;
    QString FontName;
    int Size = 8; // points at 96 pixels per inch
    QRgb Color = 0x1FFFFFFF;
    int Align = 1; // 0 X is the left edge, 1 the centre, 2 the right edge
    QString Text;
};
// Missing or malformed fields take their defaults (Y: PictureHeight - 16);
// the text keeps any further semicolons.
TSplashText ParseSplashText(const QString &Value, int PictureHeight);
// Draws the text without a background; the rectangle its line takes.
QRect DrawSplashText(QPainter &Canvas, const TSplashText &Text);

class TfrmSplash : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);

    // The about box: the picture closes the form, the areas with a place open
    // their pages.
    void EnableAbout();

    QWidget *imgSplash() const { return imgSplash_; }
    TXShape *XShape() const { return XShape_; }
    TXShape *XShape1() const { return XShape1_; }
    // The picture with its texts, as shown.
    const QImage &Picture() const { return picture_; }

public slots:
    void imgSplashClick();
    // The language-selection page of the lab, with the user's language.
    void XShapeClick();
    // The lab's home page: [settings] homepage with the licence id, the
    // program version and the user's language.
    void XShape1Click();

private:
    QWidget *imgSplash_ = nullptr;
    TXShape *XShape_ = nullptr;
    TXShape *XShape1_ = nullptr;
    QImage picture_;
};

// Creates and shows the splash without blocking; null when that failed.
// The caller deletes it.
TfrmSplash *ShowSplash();
// The splash as the modal about box; freed when it closes.
void ShowAbout();
// [settings] homepage filled with the licence id, the program version and
// the user's language (percent-encoded), its placeholders not yet expanded;
// empty when none is configured.
QString HomePageAddress();
