#pragma once
// The pair of arrow buttons inside a numeric field. Each press (and each
// auto-repeat while it is held) is one step up (btNext) or down (btPrev).

#include <QWidget>

class QToolButton;

enum TUDBtnType { btNext, btPrev };

class TZuUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TZuUpDown(QWidget *parent = nullptr);

    QToolButton *UpButton() const { return up_; }
    QToolButton *DownButton() const { return down_; }

    // The system's vertical scroll-bar width, the width the pair always has.
    int ButtonWidth() const;

signals:
    void OnClick(TUDBtnType button);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *up_;
    QToolButton *down_;
};
