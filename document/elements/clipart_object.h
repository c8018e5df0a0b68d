#pragma once
// Elements that show a vector drawing of the program's dialect: clip art,
// calendars and page numbers; beside them the two small kinds without a
// drawing of their own, the dynamic area and the static picture.
//
// Files of an element in {home}, named after its file base name: ".clp"
// (clip file), ".clpc" (the drawing's binary form; calendars keep it in
// ".cac").

#include "document/elements/layout_object.h"
#include "graphics/script/zu_svg.h"

#include <memory>
#include <utility>
#include <vector>

class TSVGObjectText;

class TFBClipartObjectBase : public TFBLayoutObject {
public:
    TFBClipartObjectBase(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                         TLayerCollection *Collection = nullptr);
    ~TFBClipartObjectBase() override;

    void SetTransparency(int Value) override;
    bool IsEmpty() const override;
    void PaintShape(Bitmap32 &Buffer) override;
    // A clip-art file, or a library file and entry name joined by "|".
    bool AssignSource(const QString &Source) override;
    // Stores the drawing with new style sheets (recolouring, calendar styles).
    virtual void SaveClipartData(const QString &StyleText);

    // Text with its "{name}" fields filled from the project's text
    // variables, in one pass. The drawing keeps its fields (so that what is
    // stored takes later changes of a variable); they are filled only while
    // it paints.
    QString FillTextFields(const QString &Text) const;
    // Deletes the element's drawing files, empties "data" and "source" and
    // the drawing.
    void ClearFiles();
    // The record's file in {home} (TFBObjectIni::HomeFile); empty without one.
    QString HomeFile(const QString &Ext) const;

    std::unique_ptr<TZuClipart> Clipart;

protected:
    void Paint(Bitmap32 &Buffer) override;
    // The drawing through the view, clipped to the element's page while only
    // that page shows.
    void PaintDrawing(Bitmap32 &Buffer);

    // Clip art fills its text fields; calendars and page numbers show their
    // texts as they are.
    bool FillsTextFields = false;
    // The drawing's text boxes show their fields filled while this lives.
    class TFilledTextFields {
    public:
        explicit TFilledTextFields(const TFBClipartObjectBase &Element);
        ~TFilledTextFields();
        TFilledTextFields(const TFilledTextFields &) = delete;
        TFilledTextFields &operator=(const TFilledTextFields &) = delete;

    private:
        std::vector<std::pair<TSVGObjectText *, QString>> Kept;
    };
};

class TFBClipartObject : public TFBClipartObjectBase {
public:
    TFBClipartObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                     TLayerCollection *Collection = nullptr);

    void GetInitialSize(float &W, float &H) const override;
    bool HitTestContent(int X, int Y) const override;
    bool LoadFromIni(const QString &Params) override;
    void NormalizeIni() override;
    // Flag 1 toggles left-right, flag 2 top-bottom mirroring.
    virtual void ToggleMirror(int Flags);

    int MirrorFlags = 0;
};

class TFBCalendariumObject : public TFBClipartObjectBase {
public:
    TFBCalendariumObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                         TLayerCollection *Collection = nullptr);

    bool LoadFromIni(const QString &Params) override;
    // "source|style": the style text replaces the style sheets.
    void SaveClipartData(const QString &Source) override;
    // Runs the calendar drawing's scripts and writes its files.
    void BuildCalendar();
};

class TFBDynamicObject : public TFBLayoutObject {
public:
    TFBDynamicObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                     TLayerCollection *Collection = nullptr);

    QString Caption;

protected:
    void Paint(Bitmap32 &Buffer) override;
};

class TFBStaticImageObject : public TFBLayoutObject {
public:
    TFBStaticImageObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                         TLayerCollection *Collection = nullptr);
    bool LoadFromIni(const QString &Params) override;
    void Mirror(quint8 Kind) override;

    QString Data;
    int MirrorFlags = 0;

protected:
    bool DoHitTest(int, int) override { return false; }
    void Paint(Bitmap32 &Buffer) override;
};

class TFBPageNumberObject : public TFBClipartObjectBase {
public:
    TFBPageNumberObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                        TLayerCollection *Collection = nullptr);

    bool LoadFromIni(const QString &Params) override;
    void SaveToIni() override;
    void NormalizeIni() override;
    // Each stores the value and reloads when it changed.
    virtual void SetAlignment(int Value);
    virtual void SetDistance(float X, float Y);
    virtual void SetFormat(int Value);
    virtual void SetStyle(const QString &Name);

    // Where the number stands on a page of PW × PH mm for an element of
    // W × H (Outer: the outer edge is the left one).
    static QPointF NumberPosition(int Alignment, bool OuterIsLeft, float DX, float DY, float W,
                                  float H, float PW, float PH);
    // The number as Format writes it.
    static QString NumberText(int Number, int Format);

    int NumberAlignment = 5;
    float DistanceX = 5;
    float DistanceY = 5;
    int NumberFormat = 0;
    QString NumberStyle = QStringLiteral("default");

protected:
    void Paint(Bitmap32 &Buffer) override;

private:
    // The printed number of the element's page, exchanged on right-to-left
    // middle spreads.
    int ShownNumber() const;
};

// Binds a drawing to the editor's script engine, the engine's variables
// cleared and set to the element's spread ("doublepageindex",
// "doublepagepart" and with WithSpreadType "doublepagetype").
void BindDrawingToEditor(TZuSvg &Drawing, const TFBLayoutObject &Element, bool WithSpreadType);

// Fills the factory slots of the clip-art, calendar, dynamic, static
// picture and page-number kinds.
void RegisterClipartObjectClasses();
