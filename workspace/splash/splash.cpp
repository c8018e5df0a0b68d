#include "workspace/splash/splash.h"

#include "controls/edits/x_shape.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/util/colors.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>

namespace {

// The splash keeps its designed size when it has no picture, and a picture
// larger than any screen is not one the lab meant to show.
constexpr QSize kPlainSize(500, 300);
constexpr int kMaxPictureSide = 4096;

// The picture of the form, clickable only while enabled (in the about box).
class TSplashImage : public QWidget {
    Q_OBJECT
public:
    explicit TSplashImage(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("imgSplash"));
        // The paint event draws the whole picture, and the widget is given exactly the picture's
        // size, so no background needs to be painted first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QImage Picture;

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.drawImage(0, 0, Picture);
    }
    void mousePressEvent(QMouseEvent *event) override { pressed_ = event->button() == Qt::LeftButton; }
    // A click counts only when the left button was pressed on this widget and released inside it.
    // Because disabled widgets receive no mouse events, OnClick can fire only after EnableAbout.
    void mouseReleaseEvent(QMouseEvent *event) override {
        const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        pressed_ = false;
        if (click)
            emit OnClick();
    }

private:
    bool pressed_ = false;
};

QImage LoadSplashPicture(const QString &fileName) {
    QImageReader reader(fileName, "JPEG");
    // The size is read from the file header before decoding, so an oversized or unreadable file is
    // refused without being decoded. Every failure returns a null image, and the constructor
    // replaces it with the plain picture.
    const QSize size = reader.size();
    QImage picture;
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        !reader.read(&picture)) {
        DebugLog(QStringLiteral("Splash: no picture in ") + fileName);
        return {};
    }
    // RGB32 gives an opaque picture that a QPainter can draw the texts into.
    return picture.convertToFormat(QImage::Format_RGB32);
}

// A missing field, or one that is not a number after trimming, gives def. For example, "x" gives
// def.
int IntField(const QStringList &fields, int index, int def) {
    bool ok = false;
    const int value = fields.value(index).trimmed().toInt(&ok);
    return ok ? value : def;
}

// Percent-encodes reserved characters. For example, "a b&c" becomes "a%20b%26c".
QString UrlValue(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString UserLanguage() { return UserIniReadString(QStringLiteral("common"), QStringLiteral("language")); }

// An area without a valid place stays hidden, and disabled in the about box.
void PlaceArea(TXShape *shape, const QString &key) {
    // A missing or malformed setting gives no area, so the shape stays hidden; EnableAbout later
    // enables only shapes that are not hidden.
    const std::optional<QRect> area = ParseSplashLink(ReadProductSetting(key));
    if (area)
        shape->setGeometry(*area);
    shape->setVisible(area.has_value());
}

} // namespace

std::optional<QRect> ParseSplashLink(const QString &Value) {
    // Any ';' selects the width-and-height form; otherwise commas separate right and bottom. For
    // example, "10,20,110,50" gives width 110-10=100 and height 50-20=30. Fields after the fourth
    // are ignored.
    const bool sizes = Value.contains(QLatin1Char(';'));
    const QStringList fields = Value.split(sizes ? QLatin1Char(';') : QLatin1Char(','));
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = fields.value(i).trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const int width = sizes ? n[2] : n[2] - n[0];
    const int height = sizes ? n[3] : n[3] - n[1];
    // Rejects an empty or inverted area. For example, "10,20,5,50" gives width -5.
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return QRect(n[0], n[1], width, height);
}

TSplashText ParseSplashText(const QString &Value, int PictureHeight) {
    const QStringList f = Value.split(QLatin1Char(';'));
    TSplashText t;
    t.X = IntField(f, 0, 8);
    // The default line sits 16 pixels above the bottom of the picture: a height of 300 gives 284.
    t.Y = IntField(f, 1, PictureHeight - 16);
    t.FontName = f.value(2).trimmed();
    t.Size = IntField(f, 3, 8);
    // Sizes outside 1..400 fall back to 8.
    if (t.Size <= 0 || t.Size > 400)
        t.Size = 8;
    // An unreadable colour takes the same default as TSplashText::Color.
    t.Color = HexToRgb(f.value(4).trimmed(), 0x1FFFFFFF);
    t.Align = IntField(f, 5, 1);
    if (t.Align < 0 || t.Align > 2)
        t.Align = 1;
    // Rejoins everything after the sixth separator, so the text may itself contain semicolons.
    t.Text = f.mid(6).join(QLatin1Char(';'));
    return t;
}

QRect DrawSplashText(QPainter &Canvas, const TSplashText &Text) {
    QFont font = Text.FontName.isEmpty() ? QGuiApplication::font() : QFont(Text.FontName);
    // Points at the 96 pixels per inch the picture was designed at.
    font.setPixelSize(qMax(1, (Text.Size * 96 + 36) / 72));
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(Text.Text);
    // Align 1 centres the line on X, and align 2 ends it at X. For example, X=480 with a width of
    // 60 at align 2 gives left 420.
    const int left = Text.Align == 0 ? Text.X : Text.Align == 1 ? Text.X - width / 2 : Text.X - width;
    const QRect line(left, Text.Y, width, metrics.height());
    Canvas.save();
    Canvas.setFont(font);
    // Colours are drawn opaque from their red, green and blue, as text is.
    Canvas.setPen(QColor(qRed(Text.Color), qGreen(Text.Color), qBlue(Text.Color)));
    // Fixes the direction so the text runs from the computed left edge even under a right-to-left
    // application layout.
    Canvas.setLayoutDirection(Qt::LeftToRight);
    // Text.Y is the top of the line, so the baseline lies one ascent below it.
    Canvas.drawText(QPoint(left, Text.Y + metrics.ascent()), Text.Text);
    Canvas.restore();
    return line;
}

TfrmSplash::TfrmSplash(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *image = new TSplashImage(this);
    imgSplash_ = image;
    imgSplash_->setEnabled(false);
    connect(image, &TSplashImage::OnClick, this, &TfrmSplash::imgSplashClick);

    picture_ = LoadSplashPicture(GetLocalizedDataFile(QStringLiteral("splash.jpg")));
    if (picture_.isNull()) {
        picture_ = QImage(kPlainSize, QImage::Format_RGB32);
        picture_.fill(palette().color(QPalette::Window));
    }
    {
        // The texts are painted into the picture itself, which is why Picture() returns them. The
        // painter's scope ends before the image is handed to the widget.
        QPainter p(&picture_);
        p.setRenderHint(QPainter::TextAntialiasing);
        // An empty setting draws nothing. Placeholders are expanded after parsing, so a value they
        // insert cannot shift the fields.
        for (const char *key : {"splashversion", "splashcopyright"}) {
            const QString value = ReadProductSetting(QLatin1String(key));
            if (value.isEmpty())
                continue;
            TSplashText text = ParseSplashText(value, picture_.height());
            text.Text = ExpandTextPlaceholders(text.Text);
            DrawSplashText(p, text);
        }
    }
    image->Picture = picture_;
    imgSplash_->setGeometry(QRect(QPoint(0, 0), picture_.size()));
    setFixedSize(picture_.size());

    XShape_ = new TXShape(this);
    XShape_->setObjectName(QStringLiteral("XShape"));
    XShape_->SetShape(stRectangle);
    XShape1_ = new TXShape(this);
    XShape1_->setObjectName(QStringLiteral("XShape1"));
    XShape1_->SetShape(stEllipse);
    // Drawn with no brush and no pen, so the areas are invisible over the picture; they stay
    // disabled until EnableAbout.
    for (TXShape *shape : {XShape_, XShape1_}) {
        shape->SetBrushStyle(Qt::NoBrush);
        shape->SetPenStyle(Qt::NoPen);
        shape->setEnabled(false);
    }
    connect(XShape_, &TXShape::OnClick, this, &TfrmSplash::XShapeClick);
    connect(XShape1_, &TXShape::OnClick, this, &TfrmSplash::XShape1Click);
    // The ellipse XShape1 takes splashlink1 and opens the home page; the rectangle XShape takes
    // splashlink2 and opens the language page.
    PlaceArea(XShape1_, QStringLiteral("splashlink1"));
    PlaceArea(XShape_, QStringLiteral("splashlink2"));

    // Centres the form on the primary screen's available area; with no screen, the form keeps its
    // default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmSplash::EnableAbout() {
    const QPoint at = pos();
    // Changing the window flags from a splash screen to a dialog re-creates the window, so the
    // saved position is restored afterwards.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    move(at);
    imgSplash_->setEnabled(true);
    imgSplash_->setCursor(Qt::ArrowCursor);
    for (TXShape *shape : {XShape_, XShape1_}) {
        // Only areas that received a valid place become clickable.
        shape->setEnabled(!shape->isHidden());
        shape->setCursor(Qt::PointingHandCursor);
    }
}

void TfrmSplash::imgSplashClick() { accept(); }

void TfrmSplash::XShapeClick() {
    const QString page = ReadProductSetting(QStringLiteral("languagepage"));
    if (page.isEmpty()) {
        DebugLog(QStringLiteral("Splash: no language page configured"));
        return;
    }
    // Appends with '&' when the page already has a query. For example, "…/lang?from=splash" gives
    // "…/lang?from=splash&lng=…".
    const QChar joint = page.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    OpenExpandedUrl(page + joint + QStringLiteral("lng=") + UrlValue(UserLanguage()));
}

QString HomePageAddress() {
    const QString home = ReadProductSetting(QStringLiteral("homepage"));
    if (home.isEmpty())
        return {};
    // Fills the placeholders in order with the encoded licence id, version and language.
    return FillTextArgs(home, {UrlValue(GetLicenseId()), UrlValue(GetVersion()), UrlValue(UserLanguage())});
}

void TfrmSplash::XShape1Click() {
    const QString home = HomePageAddress();
    if (home.isEmpty()) {
        DebugLog(QStringLiteral("Splash: no home page configured"));
        return;
    }
    OpenExpandedUrl(home);
}

TfrmSplash *ShowSplash() {
    // A failure during construction is logged and gives null. processEvents lets the splash paint
    // before startup goes on.
    try {
        auto *splash = new TfrmSplash();
        splash->show();
        QCoreApplication::processEvents();
        return splash;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Splash: ") + QString::fromLocal8Bit(e.what()));
        return nullptr;
    }
}

void ShowAbout() {
    // Lives on the stack, so it is freed when exec returns.
    TfrmSplash about;
    about.EnableAbout();
    about.exec();
}

#include "splash.moc"
