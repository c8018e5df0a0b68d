#pragma once
// A panel whose owner paints under its bevels and caption (the library
// browser's empty notice), and the font adjustment that forms make for the
// Chinese interface languages.

#include <QList>
#include <QWidget>

#include <functional>

class QPainter;

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TZuPaintPanel : public QWidget {
    Q_OBJECT
public:
    explicit TZuPaintPanel(QWidget *parent = nullptr);

    // Drawn first; the panel fills no background of its own.
    std::function<void(TZuPaintPanel *Sender, QPainter &Canvas)> OnDraw;

    QString Caption() const { return caption_; }
    void SetCaption(const QString &value);
    // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight (mirrored for
    // right-to-left, as the reading order asks).
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment value);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);

    // The rectangle inside bevels and border; the caption's band in it.
    QRect InnerRect() const;
    QRect CaptionRect() const;

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
};

enum TChineseFontFlag { cfNoStyle = 1, cfSize8 = 2 };

// For "TRADCHINESE" and "SIMPCHINESE" (any letter case) only: every given
// object's font loses its style (flag 1) and gets the size 8 (flag 2).
void AdjustChineseFonts(const QString &Language, const QList<QObject *> &Controls, int Flags);
