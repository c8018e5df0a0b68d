#pragma once
// TFBDoublePage: one spread of the project (cover, first, middle or last)
// with its left and right page, its size, its navigator thumbnail and the
// spread-wide work: filling a new spread from the style's default
// templates, loading and saving its pages, rendering it to a bitmap or a
// JPEG file, its caption and page numbers, the layout signature and moving
// elements across the middle. The editor holds the spreads in one list; a
// spread's index there is its identity in every file.

#include "document/editor/fb_edit.h"
#include "document/model/single_page.h"
#include "platform/files/file_identity.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <memory>

class AtomicFileBatch;
class TImage32;
class TZuMemIniFile;

// Spread kinds: two pages shown, one page shown (the left), a one-page cover.
enum : quint8 { skTwoPages = 0, skOnePage = 1, skOnePageCover = 2 };

// What a spread's caption depends on.
struct TCaptionPlace {
    int ProjectLayout = 0;
    int Part = spMiddle;
    int Type = 0;        // caption type of the style
    int Index = 0;       // of the spread
    int PageCount = 0;
    int FirstMonth = 0;  // project variable cal_month
    bool RightToLeft = false;
};
// The caption from the caption list (fields separated by ";", from 1).
QString SpreadCaption(const QString &Captions, const TCaptionPlace &Place);

// SpreadKind by project layout (0..3) and part (0..3).
quint8 SpreadKindOf(int ProjectLayout, int Part);

class TFBDoublePage : public TFBSpread {
public:
    explicit TFBDoublePage(TFBEdit *Edit);
    ~TFBDoublePage() override;
    TFBDoublePage(const TFBDoublePage &) = delete;
    TFBDoublePage &operator=(const TFBDoublePage &) = delete;

    TFBSpreadPlace Place() const override;

    int GetIndex() const;
    int WidthPx() const;
    int HeightPx() const;
    TFBPageOptions GetPageOptions() const;
    TFBSinglePage *GetPageWithSelectedBackground() const;
    int CountObjectsOfType(quint8 Type) const;
    // Mode 1: the records of both pages that Found lacks replace it;
    // otherwise Found := every record, left page first.
    void GetRecords(QList<TFBObjectIni *> &Found, int Mode) const;
    bool HasWarnings(TFBWarningStates Ignore) const;
    void Clear(quint8 Flags);
    void GetLayoutSignature(QString &Text) const;
    void StoreLayoutSignature(bool ClearIt);
    bool IsLayoutModified() const;
    void UpdateDisplayOptions();
    void CreateLayers(TFBEdit *Editor, TFBLayerImage *Image, quint8 Mode);
    void GetViewRect(const TFBLayoutObject *Layer, QRect &Rect) const;
    void ScreenToMM(const QPoint &Point, float &X, float &Y) const;
    int GetPageNumber(bool RightPage) const;
    void GetCaption(QString &Caption) const;

    // Sizes, kind and caption type of a part, from the editor's book format
    // and style.
    void SetPart(int Part);
    // MakeThumbnail false: the caller renders the thumbnail once the spread
    // is complete (a render is the costly part of a new spread).
    void InitFromStyle(int Part, const TZuMemIniFile *StyleFile, bool MakeThumbnail = true);
    void LoadFromFile(const TZuMemIniFile &File, bool Refresh);
    // The records, then the thumbnail (SaveRecordsTo, SaveThumbnail).
    bool SaveToFile(TZuMemIniFile &File, int Number, AtomicFileBatch *Thumbnails = nullptr);
    // The records of its pages, as spread Number (-1: its own index).
    void SaveRecordsTo(TZuMemIniFile &File, int Number);
    // The thumbnail goes to "<Number>.bmp" in the element home, at once or,
    // with Thumbnails, into that batch for its caller to commit; false when
    // it cannot be written.
    bool SaveThumbnail(int Number, AtomicFileBatch *Thumbnails = nullptr);
    void SaveWithFiles(TZuMemIniFile &File, const QString &TargetFolder);
    void LoadWithFiles(const TZuMemIniFile &File, const QString &SourceFolder);

    // Refresh false renders only a missing or pending thumbnail.
    const QImage &GetThumbnail(bool Refresh);
    // The thumbnail's size: the spread (or its one page) fitted into 100 x 71.
    QSize ThumbnailSize() const;
    // The bleed that trimming cuts off each side, in millimetres (x, y):
    // the part's bleed and, on the cover, its dynamic bleed.
    QPointF TrimmedBleed() const;
    // The spread as Width x Height bitmap on white, painted at twice the
    // size and reduced with Lanczos; false when it could not be painted.
    // Trimmed: only what lies inside the bleed, as the final book shows it.
    bool RenderSpread(Bitmap32 &Target, int Width, int Height, quint8 LayerMode, bool Trimmed = false);
    // FileName: a new JPEG file Width wide, or empty when it could not be
    // written. The whole spread with its bleed, or Trimmed.
    void RenderToJpeg(int Width, int Quality, QString &FileName, bool Trimmed = false);

    void ApplySpreadLayout(const QString &Name);
    // The part of the spread layout Name that goes onto Page (one of this
    // spread's), as ApplySpreadLayout applies it.
    std::unique_ptr<TZuMemIniFile> SpreadLayoutPart(const QString &Name, const TFBSinglePage &Page) const;
    void RedistributeByPosition();

    // --- Template files (page_templates.cpp) --------------------------------
    // Kinds: 0 cover (background and elements of the left page), 1 its
    // background only, 2 its elements only; 3 both backgrounds, 4 the left,
    // 5 the right one; 6 the elements of both pages in spread coordinates,
    // 7 the left page's, 8 the right page's.
    enum : int { tkCover = 0, tkCoverBackground, tkCoverLayout, tkBackgrounds, tkLeftBackground,
                 tkRightBackground, tkSpreadLayout, tkLeftLayout, tkRightLayout };
    // Writes the ".data" file (an existing one keeps its sections) with its
    // ".image" and, when a thumbnail is given, its ".thumb". Raises when the
    // kind is unknown or a file cannot be written.
    void SaveAsTemplate(const QString &FileName, const QString &Category, const QImage *Thumbnail, int Kind,
                        const QString &SourceType, const QString &Source);
    // One page's part of a template of Kind (1 to 8). Number: the name of the
    // next element section; below 0 it starts after the file's sections.
    static void WritePageTemplate(const TFBSinglePage &Page, TZuMemIniFile &File, int Kind,
                                  const QImage *Thumbnail, int &Number);

    qint32 DisplayOptions = 0;
    float Height = 0;
    QString LayoutSignature;
    quint8 Changed = 0;
    TFBEdit *Edit = nullptr; // the owner
    quint8 SpreadKind = skTwoPages;
    std::unique_ptr<TFBSinglePage> Left;
    std::unique_ptr<TFBSinglePage> Right;
    QImage Thumbnail;
    // Thumbnail shows the spread as it was: the strip renders it when idle,
    // and any reader through GetThumbnail gets a fresh render first.
    bool ThumbnailPending = false;
    quint8 Type = 0;
    quint8 Part = spMiddle;
    float Width = 0;

private:
    // The thumbnail's file as a save found it holding Thumbnail (its cache
    // key): while neither changes, a save neither encodes nor compares it.
    struct SavedThumbnail {
        qint64 key = 0;
        QString file;
        TFileIdentity identity;
    };
    SavedThumbnail savedThumbnail_;

    QString ResolveStyleDefault(const TZuMemIniFile &Style, const QString &Folder, const QString &Section,
                                const QString &Key, bool RightPage) const;
    void FillPage(TFBSinglePage &Page, const TZuMemIniFile &Style, const QString &Key);
    void LoadPage(TFBSinglePage &Page, const TZuMemIniFile &Style, const TZuMemIniFile &File,
                  const QString &Key);
};

// Image painted on white at twice Width x Height with every layer flagged
// off-screen while it paints (the flags it set are cleared again), then
// reduced with Lanczos into Target; false when it could not be made.
bool PaintReducedOffscreen(TImage32 &Image, Bitmap32 &Target, int Width, int Height);

// The empty half of a two-page first or last spread, hatched (left of the
// first spread, right of the last; mirrored right to left).
void HatchEmptyHalf(QImage &Thumbnail, int Part, bool RightToLeft);
// How many spread renders (thumbnails and pictures) the program has made.
int SpreadRenderCount();
// The hatch (unless the style's [layers] nodefault is 1) and the one-pixel
// frame in the highlight colour that every spread thumbnail gets.
void FinishThumbnail(QImage &Thumbnail, const TFBDoublePage &Spread);
