#pragma once
// TZuAlignmentEdit: a drop-down-list combo box that opens, instead of its
// list, a small pop-up where the user picks where an item sits on a page
// (the page-alignment sketch) and its horizontal and vertical distance from
// the page edge. It keeps the alignment and both distances in millimetres;
// the pop-up shows the distances in the interface's measure.
//
// For callers (the tools panel's page numbers):
//     auto *edit = new TZuAlignmentEdit(parent);
//     edit->addItems(names);                    // one per alignment
//     edit->WidthMM = ...; edit->HeightMM = ...; // the page
//     edit->SetAlignment(a); edit->SetDistanceX(x); edit->SetDistanceY(y);
//     connect(edit, &TZuAlignmentEdit::OnAlignmentChange, ...); // while open
//     connect(edit, &TZuAlignmentEdit::OnCloseDropDown, ...);   // closed, changed
// and read Alignment(), DistanceX(), DistanceY() in both.

#include "controls/dropdown/drop_down.h"

#include <QComboBox>
#include <QPointer>

#include <memory>

namespace Ui {
class ZuAlignmentPopup;
}

class QLabel;
class TZuAlignmentEdit;
class TZuPageAlignment;
class TZuSpinEdit;

class TZuAlignmentPopup : public TZuDropDownForm {
    Q_OBJECT
public:
    explicit TZuAlignmentPopup(TZuAlignmentEdit *edit);
    ~TZuAlignmentPopup() override;

    TZuPageAlignment *PageAlignment;
    QLabel *labPNoX, *labPNoY;
    TZuSpinEdit *seditX, *seditY;
    TZuAlignmentEdit *Edit;

    // The distances (millimetres) shown in a measure; read back as given
    // while the user has not changed the field.
    void SetDistances(double X, double Y, int Measure);
    double DistanceX() const;
    double DistanceY() const;
    // X for the alignments 0, 2, 3, 4, 6 and 7, Y for 0, 1, 2, 4, 5 and 6.
    void EnableFields();
    // As wide as Width: the sketch on top, the fields in a row below it.
    void Arrange(int Width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double Distance(const TZuSpinEdit *edit, double given, double shown) const;

    std::unique_ptr<Ui::ZuAlignmentPopup> ui_;
    double givenX_ = 0, givenY_ = 0;
    double shownX_ = 0, shownY_ = 0;
};

// Whether an alignment has a horizontal and a vertical distance.
bool AlignmentUsesX(int Alignment);
bool AlignmentUsesY(int Alignment);

class TZuAlignmentEdit : public QComboBox {
    Q_OBJECT
public:
    explicit TZuAlignmentEdit(QWidget *parent = nullptr);
    ~TZuAlignmentEdit() override;

    // While the pop-up is open, what it shows; otherwise the stored values.
    int Alignment() const;
    // Stores it and selects that item when there is one.
    void SetAlignment(int value);
    double DistanceX() const;
    void SetDistanceX(double value) { distanceX_ = value; }
    double DistanceY() const;
    void SetDistanceY(double value) { distanceY_ = value; }
    int WidthMM = 0;
    int HeightMM = 0;
    QString ValueAdd;

    bool IsDropDown() const;
    TZuAlignmentPopup *DropDown() const { return popup_.get(); }

    // Queues the opening of the pop-up (the list is never shown).
    void showPopup() override;
    void hidePopup() override;

signals:
    // A change while the pop-up is open.
    void OnAlignmentChange();
    // The pop-up closed with another alignment or distance.
    void OnCloseDropDown();
    void OnChange();

private:
    void OpenDropDown();

    std::unique_ptr<TZuAlignmentPopup> popup_;
    int alignment_ = 0;
    double distanceX_ = 0;
    double distanceY_ = 0;
    bool opening_ = false;
};
