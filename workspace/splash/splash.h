#pragma once
// The splash picture shown while the program starts.

#include <QWidget>

class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap picture_;
};

// Creates and shows the splash without blocking; null when that failed.
// The caller deletes it.
TfrmSplash *ShowSplash();
