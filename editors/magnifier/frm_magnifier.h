#pragma once
// The screen magnifier: a small tool window on top of the others that shows
// the screen around the pointer enlarged 2, 3 or 4 times, refreshed by a
// 10 ms timer. One instance at a time, kept in frmMagnifier by its opener;
// the window frees itself after it is closed and clears the reference.

#include "editors/magnifier/magnifier_geometry.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QAction;
class QCursor;
class QMenu;
class QTimer;
class TLanguageSource;
namespace Ui {
class TfrmMagnifier;
}

// Enlarges Grab (the square's pixels) into the whole
// bitmap without smoothing and draws Cursor at the pointer by its hot spot.
// A null grab leaves the bitmap filled with Background.
void DrawMagnifierBitmap(QImage &Bitmap, const QImage &Grab, const TMagnifierSquare &Square, int Factor,
                         const QCursor *Cursor, const QColor &Background);

class TfrmMagnifier : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMagnifier(QWidget *parent = nullptr);
    ~TfrmMagnifier() override;

    int Factor() const { return factor_; }
    const QImage &Bitmap() const { return bitmap_; }
    const TMagnifierSquare &Square() const { return square_; }
    QTimer *Timer() const { return timer_; }
    QMenu *PopupMenu() const;
    QAction *ZoomItem(int Factor) const;
    TLanguageSource *LanguageSource() const { return lngSource_; }

    // One frame: what each tick of the timer draws.
    void DrawMagnifier();

public slots:
    void pmnuZoomClick(QAction *Sender);

signals:
    // The window was hidden (closed); the opener unchecks its command.
    void OnHide();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool &CanClose);
    void FormDestroy();
    void TimerTick();

    std::unique_ptr<Ui::TfrmMagnifier> ui_;
    TLanguageSource *lngSource_ = nullptr;
    QTimer *timer_ = nullptr;
    QImage bitmap_;
    TMagnifierSquare square_;
    int factor_ = 2;
};

// The one magnifier of the run (null when there is none).
extern TfrmMagnifier *frmMagnifier;
