#pragma once
// The template save dialog: (part of) the current spread becomes one of the
// user's own cover, background or layout templates. A preview shows the
// spread with what is saved drawn over a hatched page.

#include <QDialog>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class Bitmap32;
class QImage;
class TFBEdit;
class TFBLayoutObject;
class TFBWorkspaceOverview;
class TImage32;
class TLanguageSource;
class TTemplateBox;
namespace Ui {
class TfrmTemplateSave;
}

// Groups of the library.
enum : int { tgCover = 0, tgBackground = 1, tgLayout = 2 };

// The positions of the source entries offered: by group, project layout
// (0-3), the current spread's part (0-3) and the language's direction.
// LeftSpansSpread: the left page's background covers the whole spread;
// LayerCount: the element layers of the preview.
std::vector<int> TemplateSaveSources(int Group, int ProjectLayout, int Part, bool RightToLeft,
                                     bool LeftSpansSpread, int LayerCount);
// The template kind saved for a source kind (0-8 on spreads of two pages,
// 100-104 on single-page spreads): right to left on the first and last
// spread the halves change places.
int TemplateSaveKind(int SourceKind, bool SinglePage, int Part, bool RightToLeft);
// "custom" and the record's source type without any "custom", lower case.
QString TemplateSourceType(const QString &RecordSourceType);
// Prefix + the time stamp "yymmddhhnnsszzz" + ".data", the first such name
// at or after Now that no file has yet.
QString FreeTemplateFileName(const QString &Prefix, qint64 NowMSecsSinceEpoch);

class TfrmTemplateSave : public QDialog {
    Q_OBJECT
public:
    TfrmTemplateSave(TFBEdit &Edit, QWidget *parent = nullptr);
    ~TfrmTemplateSave() override;

    void InitDialog(int Group, TTemplateBox &Box);
    // The saved half: 0 the whole spread, 1 left, 2 right.
    int SavedHalf() const { return half_; }
    const std::vector<TFBLayoutObject *> &Emphasised() const { return emphasised_; }
    // The descriptor written by the last OK; empty when none was.
    QString SavedFile() const { return savedFile_; }
    // The thumbnail a save writes (also for tests).
    QImage MakeThumbnail(int Kind);
    TImage32 &View();

public slots:
    void btOKClick();
    void btHelpClick();
    void DialogChange();

private:
    void FormCreate();
    void ImagePaintStage(TImage32 &Image, Bitmap32 &Buffer, int StageIndex);
    int SourceKind() const;
    bool Save();

    std::unique_ptr<Ui::TfrmTemplateSave> ui_;
    TLanguageSource *lng_ = nullptr;
    TFBEdit &edit_;
    std::unique_ptr<TFBWorkspaceOverview> preview_;
    int group_ = tgLayout;
    bool singlePage_ = false;
    int part_ = 2;
    int half_ = 0;
    std::vector<TFBLayoutObject *> emphasised_;
    QString savedFile_;
    // Where the page lies in the buffer being painted; empty: the view's.
    QRect paintRect_;
    bool painting_ = false;
};

// Saves from the current spread into Group (0 cover, 1 background, 2
// layout) with the categories of Box; true when a template was saved.
bool ShowTemplateSave(TFBEdit &Edit, int Group, TTemplateBox &Box);
