#pragma once
// A picture switch that cycles through its states on every press (the
// aspect-ratio switch of the tools panel), and its nine-spot variant that
// picks a pivot point: the centre, then clockwise from the top-left corner.

#include <QImage>
#include <QWidget>

class TZuSwitch : public QWidget {
    Q_OBJECT
public:
    explicit TZuSwitch(QWidget *parent = nullptr);

    // Frames side by side, NumGlyphs of them, one per state; the switch owns
    // its copies.
    QImage Glyph;
    QImage GlyphDisabled;
    void SetGlyphs(const QImage &glyph, const QImage &disabled = {});

    int NumGlyphs() const { return numGlyphs_; }
    // Values below 1 count as 1.
    void SetNumGlyphs(int value);
    int State() const { return state_; }
    void SetState(int value);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString &value) { setToolTip(value); }

signals:
    void OnSwitched();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int numGlyphs_ = 1;
    int state_ = 0;
};

class TZuPivot : public TZuSwitch {
    Q_OBJECT
public:
    explicit TZuPivot(QWidget *parent = nullptr);
    // The spot (7 x 7 px) under a point, -1 when none.
    static int SpotAt(QPoint point);
    static QRect SpotRect(int state);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
