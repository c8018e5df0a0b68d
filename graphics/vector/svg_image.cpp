#include "graphics/vector/svg_image.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "graphics/vector/stitch_sax.h"
#include "platform/dbf/dbf_table.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// True when Path lies in Folder or below it (both canonical).
bool IsInside(const QString &path, const QString &folder) {
    if (folder.isEmpty())
        return false;
    const QString f = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(f);
}

} // namespace

TSVGImage::TSVGImage() {
    // Texts run right to left where the program runs in a right-to-left language.
    const int cp = AnsiCodePage();
    RightToLeft = cp == 1255 || cp == 1256;
}

TSVGImage::~TSVGImage() { Clear(); }

void TSVGImage::ObjectChanged(TSVGObject *) {}

void TSVGImage::AdjustPaint(TSVGObject *, QString &, double &, QString &) {}

void TSVGImage::EvaluateExpression(TSVGObject *Obj, const QString &Expr, QVariant &Result) {
    Result = scriptHost_ != nullptr ? scriptHost_->EvaluateExpression(Obj, Expr) : QVariant(QString());
}

QRect TSVGImage::GetBounds() { return QRect(); }

void TSVGImage::UnknownAttribute(TSVGObject *, const QString &, const QString &) {}

void TSVGImage::PreprocessSource(QByteArray &) {}

void TSVGImage::SaxOther(TStitchSAX &) {}

void TSVGImage::Clear() {
    Matrix.Reset();
    HoveredObject = nullptr;
    CurrentObject = nullptr;
    CurrentGroup = nullptr;
    TextMode = 0;
    StyleSheets.clear();
    Objects.clear();
    Source.clear();
    Opacity = 255;
}

TSVGObject *TSVGImage::FindObjectById(const QString &Id) const {
    for (const auto &obj : Objects)
        if (obj->Id == Id)
            return obj.get();
    return nullptr;
}

TSVGObject *TSVGImage::ObjectAt(int Index) const {
    return Index >= 0 && Index < static_cast<int>(Objects.size()) ? Objects[Index].get() : nullptr;
}

void TSVGImage::SetOpacity(int Value) {
    if (Value != Opacity) {
        Opacity = Value;
        RebuildPaint();
    }
}

void TSVGImage::RebuildPaint() {
    for (const auto &obj : Objects)
        obj->UpdatePaint();
}

TSVGStyleSheet *TSVGImage::FindStyleSheet(const QString &Name) const {
    for (const auto &sheet : StyleSheets)
        if (sheet->Name == Name)
            return sheet.get();
    return nullptr;
}

QString TSVGImage::GetStyleSheetsText() const {
    QStringList lines;
    for (const auto &sheet : StyleSheets)
        lines << sheet->GetText();
    return lines.join(QStringLiteral("\r\n"));
}

void TSVGImage::SetStyleSheetsText(const QString &Text) {
    if (Text.isEmpty())
        return;
    ClearStyleSheets();
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    // An empty line (a trailing line break, say) names no class: as a sheet
    // of no name it would apply to every element without a class and reset
    // its transform.
    for (const QString &line : Text.split(breaks, Qt::SkipEmptyParts))
        StyleSheets.push_back(std::make_unique<TSVGStyleSheet>(this, line));
    for (size_t i = 0; i < StyleSheets.size(); ++i)
        StyleSheets[i]->Apply();
}

void TSVGImage::SetStyleValues(const QString &Name, const QStringList &Names, const QStringList &Values) {
    if (TSVGStyleSheet *sheet = FindStyleSheet(Name))
        sheet->SetValues(Names, Values);
}

void TSVGImage::AddStyleSheetsFromText(const QString &Text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    for (const QString &raw : Text.split(breaks)) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'.'))
            StyleSheets.push_back(std::make_unique<TSVGStyleSheet>(this, line));
    }
}

void TSVGImage::AssignFrom(TSVGImage &Other) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    Other.SaveBinaryToStream(buffer);
    buffer.seek(0);
    // A table named relative to the original's folder is the one the copy reads.
    const TLoadingFile loading(*this, Other.FileName);
    LoadBinaryFromStream(buffer);
}

void TSVGImage::WriteFileThrough(const QString &FileName, const std::function<void(QIODevice &)> &Write) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Write(buffer);
    if (!WriteFileAtomically(FileName, buffer.data()))
        throw EFCreateError(QStringLiteral("Cannot write file \"%1\".").arg(FileName));
}

void TSVGImage::AddObject(std::unique_ptr<TSVGObject> Obj) {
    CurrentObject = Obj.get();
    Objects.push_back(std::move(Obj));
}

void TSVGImage::OpenDatabase(const QString &Name) {
    if (Name.isEmpty())
        return;
    // Stored names may use either separator; the extension is always .dbf.
    QString path = ExpandVirtualPath(Name);
    path.replace(u'\\', u'/');
    const QFileInfo named(path);
    path = named.path() + u'/' + named.completeBaseName() + QStringLiteral(".dbf");
    if (named.completeBaseName().isEmpty())
        path = named.filePath() + QStringLiteral(".dbf");
    const QString document = loadingFile_.isEmpty() ? FileName : loadingFile_;
    const QString home = document.isEmpty() ? QString() : QFileInfo(document).absolutePath();
    if (QDir::isRelativePath(path)) {
        if (home.isEmpty())
            return;
        path = QDir(home).filePath(path);
    }
    const QFileInfo file(path);
    if (!file.isFile())
        return;
    // A drawing may only read tables of its own folder or of the program's
    // registered folders, never one elsewhere on the disk.
    const QString canonical = file.canonicalFilePath();
    bool allowed = IsInside(canonical, home.isEmpty() ? QString() : QFileInfo(home).canonicalFilePath());
    for (const TVirtualPath &vp : VirtualPaths())
        allowed = allowed || IsInside(canonical, QFileInfo(vp.Path).canonicalFilePath());
    if (!allowed) {
        DebugLog(QStringLiteral("Drawing table outside the program's folders not opened: ") + path);
        return;
    }
    // A table that does not read leaves the open one in place; its fault
    // reaches the caller of the load as the program's own error.
    try {
        Table = std::make_unique<TDbfTable>(TDbfTable::Open(canonical));
    } catch (const EDbfError &e) {
        throw EFOpenError(e.Message());
    }
    DatabaseName = Name;
}
