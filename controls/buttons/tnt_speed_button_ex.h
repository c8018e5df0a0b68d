#pragma once
// A flat speed button that tells when the mouse comes and goes, after its
// own hover handling has run (the start assistant shows a description of
// the button under the mouse).

#include <QToolButton>

class TTntSpeedButtonEx : public QToolButton {
    Q_OBJECT
public:
    explicit TTntSpeedButtonEx(QWidget *parent = nullptr);

signals:
    void OnEnter(QObject *Sender);
    void OnExit(QObject *Sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
