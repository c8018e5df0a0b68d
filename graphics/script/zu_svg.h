#pragma once
// TZuSvg: a vector document of the program's dialect joined to a script
// engine. Elements may carry a script (a "script" attribute, or element text
// in braces) whose result changes their attributes or text; "{pp:...}"
// placeholders in the source text are filled by script calls before the
// text is parsed; the drawing can be painted turned by quarter turns and
// mirrored.
//
// TZuClipart: a TZuSvg read from and written to clip-art files and read from
// the "CLP " entries of library files, with the file's thumbnail. The file
// layout is in zu_clipart_io.cpp.

#include "core/util/errors.h"
#include "graphics/vector/svg_gdi.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <memory>

class Bitmap32;
class QIODevice;
class TSVGEngineScriptHost;
class TZuScriptEngine;

// A script of a drawing did not compile or run.
class EZuSvgScriptError : public EZuError {
public:
    using EZuError::EZuError;
};

class TZuSvg : public TSVG_GDI {
public:
    TZuSvg();
    ~TZuSvg() override;

    void EvaluateExpression(TSVGObject *Obj, const QString &Expr, QVariant &Result) override;
    void UnknownAttribute(TSVGObject *Obj, const QString &Name, const QString &Value) override;
    void PreprocessSource(QByteArray &Text) override;
    void SaxCharacters(TStitchSAX &Parser) override;

    using TSVG_GDI::PaintToBitmap32;
    // Paints the drawing into Rect of the bitmap, stretched to it or (with
    // KeepAspect) fitted and centred, turned and mirrored as QuarterTurns
    // and FlipFlags say.
    virtual void PaintToBitmap32(Bitmap32 &Bitmap, const QRect &Rect, bool KeepAspect);
    // Nothing here; clip art reads the entry.
    virtual void LoadFromLibrary(const QString &LibFile, const QString &EntryName);

    // Uses the caller's engine from now on (it must outlive the drawing); an
    // engine the drawing made itself is freed. Null changes nothing.
    void SetScriptEngine(TZuScriptEngine *Engine);
    TZuScriptEngine *ScriptEngine() const { return engine_; }
    bool SharedEngine = false;

    // Paints the drawing centred at (X, Y), Width × Height, turned by Angle
    // degrees, appending to the graphics' transform (callers save and
    // restore it). With KeepAspect the height follows the width.
    void PaintTo(gdip::Graphics &Graphics, bool KeepAspect, double X, double Y, double Angle,
                 double Width, double Height);
    // When the file exists: it becomes the script of the engine (an own one
    // is made when there is none); with Run it is compiled and executed.
    // Raises EZuSvgScriptError when that fails, EReadError for a file of
    // fewer than 4 bytes.
    void LoadScriptFile(const QString &FileName, bool Run);
    // With Compile the engine's script is compiled and executed first
    // (EZuSvgScriptError when that fails); then every element's script runs
    // in document order.
    void RunScripts(bool Compile);

private:
    void UseEngine(TZuScriptEngine *Engine);

    std::unique_ptr<TZuScriptEngine> ownEngine_;
    TZuScriptEngine *engine_ = nullptr;
    std::unique_ptr<TSVGEngineScriptHost> host_;
};

class TZuClipart : public TZuSvg {
public:
    TZuClipart();
    ~TZuClipart() override;

    // A clip-art file (or, failing its tag, plain XML of the dialect).
    // Raises EFOpenError when the file cannot be opened and the errors of
    // LoadFromClipStream.
    void LoadFromFile(const QString &FileName, bool KeepSource = false) override;
    // Replaces the file only when all of it was written (EFCreateError).
    void SaveToFile(const QString &FileName) override;
    // The first "CLP " entry whose name begins with EntryName (lower case);
    // without one the drawing stays as it was. EFOpenError for a library
    // that cannot be opened.
    void LoadFromLibrary(const QString &LibFile, const QString &EntryName) override;
    void ExtractFromLibrary(const QString &LibFile, const QString &ClipFile,
                            const QString &EntryName);

    // Reads a clip stream from the stream's position: EReadError for fewer
    // than 26 bytes, EFormatError for a thumbnail or DATA chunk that does not
    // read, EStitchSAX for text that does not parse.
    void LoadFromClipStream(QIODevice &Stream, bool KeepSource = false);
    void SaveToClipStream(QIODevice &Stream);

    // From the "THUM" chunk of the last clip stream that had one.
    const Bitmap32 *Thumbnail() const { return thumbnail_.get(); }

private:
    std::unique_ptr<Bitmap32> thumbnail_;
};

// The clip stream of a drawing's XML text as it stands, at the stream's
// position: the 26-byte header (Name in its name field, as library entries
// have it), the thumbnail when there is one, and the DATA chunk. Raises
// EWriteError.
void WriteClipStream(QIODevice &Stream, const QByteArray &Xml, const Bitmap32 *Thumbnail = nullptr,
                     const QByteArray &Name = QByteArray());
