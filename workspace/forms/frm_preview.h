#pragma once
// The preview window: the open project read-only, spread by spread, nearly
// full screen, zoomed by clicks. When it closes the editor shows the spread
// looked at last.

#include <QDialog>

#include <memory>

class TFBEdit;
class TFBPreview;
class TImage32;
class TLanguageSource;
class TZoomLayer;
class TZuImageList;
namespace Ui {
class TfrmPreview;
}

// The zoom levels of the preview, in percent.
inline constexpr double kPreviewZoomLevels[] = {25, 50, 75, 100, 150, 200, 300, 400, 500, 600, 700, 800};

// The spread a button leads to (Button 0 first, 1 previous, 2 next, 3
// last) from Current of Count; right to left First and Last, Previous and
// Next change meaning.
int PreviewTarget(int Button, int Current, int Count, bool RightToLeft);

class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    TfrmPreview(TFBEdit &Edit, QWidget *parent = nullptr);
    ~TfrmPreview() override;

    TFBPreview *Preview() const { return preview_.get(); }
    TZoomLayer *Zoom() const { return zoom_.get(); }
    TImage32 &View();
    // Button 0 first, 1 previous, 2 next, 3 last (ignored while busy).
    void ButtonClick(int Button);
    bool ButtonEnabled(int Button) const;
    bool FormKeyDown(int Key);
    // The hint shown once the window is up (with its check box).
    void ShowInfo();

public slots:
    void btHelpClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void PlaceControls();
    void FormCreate();
    void CreateZoomLayer();
    // Zooms to fit the view, 32 px from its edges.
    void FitZoom();
    void UpdateButtons();
    QString Text(const QString &Key) const;

    std::unique_ptr<Ui::TfrmPreview> ui_;
    TLanguageSource *lng_ = nullptr;
    TFBEdit &edit_;
    std::unique_ptr<TZuImageList> images_;
    std::unique_ptr<TZuImageList> disabledImages_;
    std::unique_ptr<TFBPreview> preview_;
    std::unique_ptr<TZoomLayer> zoom_;
    // The zoom of the last fit: while the zoom is still that, a new view size fits again.
    double fittedZoom_ = -1;
    bool busy_ = false;
    bool infoPosted_ = false;
};

// Shows the preview modally; afterwards the editor shows the spread the
// preview showed last, when it is another.
void ShowPreview(TFBEdit &Edit, QWidget *Parent = nullptr);
