#include "graphics/script/zu_svg.h"

#include "core/diagnostics/debug_log.h"
#include "core/util/geometry.h"
#include "core/util/numbers.h"
#include "graphics/script/script_engine.h"
#include "graphics/vector/stitch_sax.h"
#include "graphics/vector/svg_script_host.h"
#include "platform/graphics32/bitmap32.h"

#include <QFileInfo>

#include <cmath>

namespace {

// Turn, mirror and stretch a W × H drawing centred on the origin: the part
// both painters share.
void AppendPlacement(gdip::Graphics &Graphics, const TSVGImage &Doc, double ScaleX, double ScaleY) {
    Graphics.TranslateTransform(-Doc.Width / 2, -Doc.Height / 2, gdip::MatrixOrder::Append);
    Graphics.RotateTransform(-90.0 * Doc.QuarterTurns, gdip::MatrixOrder::Append);
    Graphics.ScaleTransform((Doc.FlipFlags & 1) ? -ScaleX : ScaleX,
                            (Doc.FlipFlags & 2) ? -ScaleY : ScaleY, gdip::MatrixOrder::Append);
}

bool HasPaintableSize(const TSVGImage &Doc) {
    return Doc.Width > 0 && Doc.Height > 0;
}

} // namespace

TZuSvg::TZuSvg() = default;

TZuSvg::~TZuSvg() {
    // The host observes the engine: it goes first.
    SetScriptHost(nullptr);
    host_.reset();
}

void TZuSvg::UseEngine(TZuScriptEngine *Engine) {
    engine_ = Engine;
    host_ = std::make_unique<TSVGEngineScriptHost>(*Engine);
    SetScriptHost(host_.get());
}

void TZuSvg::SetScriptEngine(TZuScriptEngine *Engine) {
    if (Engine == nullptr || Engine == ownEngine_.get())
        return;
    SetScriptHost(nullptr);
    host_.reset();
    ownEngine_.reset();
    UseEngine(Engine);
    SharedEngine = true;
}

void TZuSvg::EvaluateExpression(TSVGObject *Obj, const QString &Expr, QVariant &Result) {
    if (engine_ == nullptr || engine_->IsScriptEmpty())
        return;
    TSVG_GDI::EvaluateExpression(Obj, Expr, Result);
}

void TZuSvg::UnknownAttribute(TSVGObject *Obj, const QString &Name, const QString &Value) {
    // The reader has already run the script once when it made the element.
    if (Obj != nullptr && Name == QLatin1String("script"))
        Obj->Script = Value;
}

void TZuSvg::PreprocessSource(QByteArray &Text) {
    static const QByteArray open("{pp:");
    // One pass from the front: a result is never searched again, so a result
    // that holds "{pp:" cannot make the pass run on for ever.
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = Text.indexOf(open, from);
        if (start < 0)
            return;
        const qsizetype close = Text.indexOf('}', start + open.size());
        if (close < 0)
            return; // no end: the rest stays text
        const QByteArray call = Text.mid(start + open.size(), close - start - open.size());
        if (call.isEmpty()) {
            from = close + 1;
            continue;
        }
        // A failed call or no engine leaves its placeholder empty.
        QVariant result;
        EvaluateExpression(nullptr, QString::fromUtf8(call), result);
        const QByteArray value = result.toString().toUtf8();
        Text.replace(start, close + 1 - start, value);
        from = start + value.size();
    }
}

void TZuSvg::SaxCharacters(TStitchSAX &Parser) {
    const QString &data = Parser.CurrentTag().Name;
    // Text in braces is a script only for a document read with a script in
    // place; otherwise it stays visible text, braces included.
    if (engine_ != nullptr && !engine_->IsScriptEmpty() && data.startsWith(u'{') &&
        CurrentObject != nullptr) {
        CurrentObject->Script = data.mid(1, data.size() - 2);
        return;
    }
    TSVG_GDI::SaxCharacters(Parser);
}

void TZuSvg::LoadFromLibrary(const QString &, const QString &) {}

void TZuSvg::LoadScriptFile(const QString &FileName, bool Run) {
    if (!QFileInfo(FileName).isFile())
        return;
    if (engine_ == nullptr) {
        ownEngine_ = std::make_unique<TZuScriptEngine>();
        UseEngine(ownEngine_.get());
        SharedEngine = false;
    }
    const bool compiled = engine_->LoadFromFile(FileName);
    if (Run && !(compiled && engine_->Execute()))
        throw EZuSvgScriptError(QStringLiteral("TZuSvg: Error while executing Script\r\r\n") +
                                engine_->Messages.join(QStringLiteral("\r\n")));
}

void TZuSvg::RunScripts(bool Compile) {
    if (Compile) {
        if (engine_ == nullptr) {
            // Nothing to compile; the element scripts below answer nothing.
            DebugLog(QStringLiteral("TZuSvg.RunScripts: no script engine to compile"));
        } else if (!engine_->Compile() || !engine_->Execute()) {
            throw EZuSvgScriptError(QStringLiteral("TZuSvg: Error while compiling Script\r\n") +
                                    engine_->Messages.join(QStringLiteral("\r\n")));
        }
    }
    for (const auto &obj : Objects) {
        if (obj->Script.isEmpty())
            continue;
        obj->RunScript();
        // A new fill or stroke shows only with rebuilt brushes and pens.
        obj->UpdatePaint();
    }
}

void TZuSvg::PaintToBitmap32(Bitmap32 &Bitmap, const QRect &Rect, bool KeepAspect) {
    if (IsEmpty() || Bitmap.Empty() || !HasPaintableSize(*this))
        return;
    int left = Rect.left(), top = Rect.top();
    int right = left + Rect.width(), bottom = top + Rect.height();
    if (KeepAspect) {
        const QSize fit = FitSizeInBox(RoundHalfEvenInt(Width), RoundHalfEvenInt(Height),
                                       right - left, bottom - top);
        if (fit.width() < 0)
            return;
        // Truncating division, as the stored layouts were made with.
        const int l = (left + right - fit.width()) / 2;
        const int t = (top + bottom - fit.height()) / 2;
        left = l;
        top = t;
        right = l + fit.width();
        bottom = t + fit.height();
    }
    double ex = right - left, ey = bottom - top;
    if (QuarterTurns & 1)
        std::swap(ex, ey);

    gdip::Graphics graphics(reinterpret_cast<uchar *>(Bitmap.Bits()), Bitmap.Width(),
                            Bitmap.Height(), qsizetype(Bitmap.Width()) * 4);
    const TPaintGraphicsScope scope(*this, graphics);
    graphics.SetTextRenderingHint(gdip::TextRenderingHint::ClearTypeGridFit);
    graphics.SetPixelOffsetMode(gdip::PixelOffsetMode::Half);
    graphics.SetSmoothingMode(gdip::SmoothingMode::AntiAlias);
    AppendPlacement(graphics, *this, ex / Width, ey / Height);
    graphics.TranslateTransform((left + right) / 2.0, (top + bottom) / 2.0,
                                gdip::MatrixOrder::Append);
    Paint(graphics);
    Bitmap.Changed();
}

void TZuSvg::PaintTo(gdip::Graphics &Graphics, bool KeepAspect, double X, double Y, double Angle,
                     double Width, double Height) {
    if (IsEmpty() || !HasPaintableSize(*this))
        return;
    double dw = this->Width, dh = this->Height;
    if (QuarterTurns & 1)
        std::swap(dw, dh);
    if (KeepAspect)
        Height = Width * dh / dw;
    const TPaintGraphicsScope scope(*this, Graphics);
    Graphics.SetTextRenderingHint(gdip::TextRenderingHint::AntiAlias);
    Graphics.SetSmoothingMode(gdip::SmoothingMode::AntiAlias);
    AppendPlacement(Graphics, *this, Width / dw, Height / dh);
    Graphics.RotateTransform(-Angle, gdip::MatrixOrder::Append);
    Graphics.TranslateTransform(X, Y, gdip::MatrixOrder::Append);
    Paint(Graphics);
}
