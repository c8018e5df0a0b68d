#pragma once
// The project check: the problems of the project, of one spread or of one
// element, grouped by spread, beside a preview of the spread on which the
// element of the chosen problem is outlined in red.

#include "workspace/forms/project_check.h"

#include <QDialog>

#include <memory>
#include <vector>

class Bitmap32;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;
class TFBEdit;
class TFBLayoutObject;
class TFBPreview;
class TImage32;
class TLanguageSource;
class TZuImageList;
namespace Ui {
class TfrmCheck;
}

// Modes: 0 before an order (OK and Cancel), 1 collected without showing,
// 2 the whole project from the menu, 3 one spread, 4 one element.
enum : int { cmOrder = 0, cmSilent = 1, cmMenu = 2, cmSpread = 3, cmElement = 4 };

// The outline colour of the element of the chosen problem.
inline constexpr quint32 kCheckOutlineColor = 0xFFFF0000;

class TfrmCheck : public QDialog {
    Q_OBJECT
public:
    TfrmCheck(TFBEdit &Edit, QWidget *parent = nullptr);
    ~TfrmCheck() override;

    // Collects the problems of Mode (Spread for mode 3, Element for mode 4)
    // and fills the tree; true when there is any.
    bool Collect(int Mode, int Spread, TFBLayoutObject *Element);
    bool Critical() const { return critical_; }
    const std::vector<TCheckGroup> &Groups() const { return groups_; }
    // The problem in focus (index into Problems()), -1 none.
    int FocusedProblem() const { return focused_; }
    const std::vector<TCheckProblem> &Problems() const { return problems_; }
    int ShownSpread() const { return shownSpread_; }
    TFBPreview *Preview() const { return preview_.get(); }
    TImage32 &View();
    void FocusProblem(int Index);

public slots:
    void btOKClick();
    void btHelpClick();
    void NaviClick();

private:
    void FormCreate();
    void UpdateButtons();
    void CurrentChanged(const QModelIndex &Current, const QModelIndex &Previous);
    void PreviewPaint(Bitmap32 &Buffer);
    QString Text(const QString &Key) const;

    std::unique_ptr<Ui::TfrmCheck> ui_;
    TLanguageSource *lng_ = nullptr;
    TFBEdit &edit_;
    std::unique_ptr<TFBPreview> preview_;
    std::unique_ptr<TZuImageList> images_;
    QStandardItemModel *model_ = nullptr;
    std::vector<TCheckGroup> groups_;
    std::vector<TCheckProblem> problems_;
    std::vector<QStandardItem *> problemItems_;
    int mode_ = cmMenu;
    bool critical_ = false;
    int shownSpread_ = -1;
    int focused_ = -1;
    bool moving_ = false;
};

// Shows the check of Mode (Spread for mode 3, Element for mode 4). True when
// nothing was found, or when the dialog ended with OK (mode 1: always).
bool ShowProjectCheck(TFBEdit &Edit, int Mode, int Spread, TFBLayoutObject *Element, QWidget *Parent = nullptr);
