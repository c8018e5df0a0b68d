#include "orders/create/order_create.h"

#include "controls/progress/progress_window.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/archive_inspection.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/system_check.h"
#include "core/util/text_values.h"
#include "core/util/unique_id.h"
#include "document/editor/fb_edit.h"
#include "document/elements/layout_effect.h"
#include "document/elements/layout_effect_manager.h"
#include "document/elements/layout_object.h"
#include "document/elements/object_kinds.h"
#include "document/elements/rtf_render.h"
#include "document/elements/text_object.h"
#include "document/model/element_files.h"
#include "graphics/imaging/order_export.h"
#include "graphics/imaging/picture_pool.h"
#include "platform/files/atomic_file.h"
#include "platform/zip/zip_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <memory>

namespace {

// A ZIP comment holds at most this many bytes.
constexpr qsizetype kMaxArchiveComment = 65535;

// A print file is JPEG-coded when it begins with a JPEG's start marker.
bool IsJpegFile(const QString &File) {
    QFile f(File);
    return f.open(QIODevice::ReadOnly) && f.read(3) == QByteArray("\xFF\xD8\xFF", 3);
}

QString FileNameOf(const QString &Path) {
    return QFileInfo(Path).fileName();
}

// The file name with its extension replaced (or added).
QString WithExtension(const QString &File, const QString &Ext) {
    const QFileInfo info(File);
    const QString suffix = info.suffix();
    return (suffix.isEmpty() ? File : File.left(File.size() - suffix.size() - 1)) + Ext;
}

QString OrderLogFile() {
    return QDir::cleanPath(ExpandPath(QStringLiteral("{personal}"))) + QStringLiteral("/log.txt");
}

} // namespace

// The print files of the image elements, made on the picture pool while the
// walk over the index stages the sections after them, each written to the
// staging folder as it is done. Their sections hear of them in the index's
// order: "fitsize" goes into the section, and the first that failed stops
// the build as if it had failed in its place.
class TOrderPrintFiles {
public:
    explicit TOrderPrintFiles(TZuMemIniFile &Index)
        : index_(Index), window_(2 * std::max(1, TPicturePool::Threads().maxThreadCount())), jobs_(window_) {}

    // The print file of section number Order.
    void Add(qsizetype Order, const QString &Section, const TOrderImageRequest &Request) {
        const QString output = OrderImageOutput(Request);
        // Two sections of one picture write one file: the later one last.
        while (std::any_of(pending_.begin(), pending_.end(), [&](const TPending &p) { return p.output == output; }))
            FinishFront();
        auto result = std::make_shared<TResult>();
        // The print file is on disk once the job ends: its bytes go back then.
        const int job = jobs_.Add(
            Order, OrderImageBytes(Request),
            [Request, result] { result->ok = RenderOrderImageFile(Request, result->fitSize); }, false);
        pending_.push_back({Order, Section, output, job, result});
        while (qsizetype(pending_.size()) > window_)
            FinishFront();
    }
    // Waits for the print files of the sections up to number Order (all
    // with -1); raises EOrderStaging for the first that failed. Once one
    // failed, nothing more is waited for here.
    void Finish(qsizetype Order) {
        while (!failed_ && !pending_.empty() && (Order < 0 || pending_.front().order <= Order))
            FinishFront();
    }

private:
    struct TResult {
        bool ok = false;
        QString fitSize;
    };
    struct TPending {
        qsizetype order = 0;
        QString section;
        QString output;
        int job = -1;
        std::shared_ptr<TResult> result;
    };
    void FinishFront() {
        const TPending p = pending_.front();
        pending_.pop_front();
        jobs_.Take(p.job, [] { QCoreApplication::processEvents(); });
        if (!p.result->fitSize.isEmpty())
            index_.WriteString(p.section, QStringLiteral("fitsize"), p.result->fitSize);
        if (!p.result->ok) {
            failed_ = true;
            throw EOrderStaging(p.section + QStringLiteral("; Image cannot get prepared"));
        }
    }

    TZuMemIniFile &index_;
    qsizetype window_;
    TPictureJobs jobs_;
    std::deque<TPending> pending_;
    bool failed_ = false;
};

QString FormatOrderError(const QString &Message) {
    if (!Message.contains(u';'))
        return Message;
    const QStringList f = Message.split(u';');
    const QString pageField = f.value(0).trimmed();
    bool number = false;
    const int page = pageField.toInt(&number);
    const QString pageText =
        !number || page == 0 ? QStringLiteral("Cover") : QString::number(page - 2);
    const QString kind = f.value(1);
    const QString lower = kind.toLower();
    QString kindText = kind;
    if (lower == QLatin1String("bgd"))
        kindText = QStringLiteral("Background");
    else if (lower == QLatin1String("txt"))
        kindText = QStringLiteral("Text");
    else if (lower == QLatin1String("img"))
        kindText = QStringLiteral("Image");
    else if (lower == QLatin1String("clp"))
        kindText = QStringLiteral("Clipart");
    else if (lower == QLatin1String("pno"))
        kindText = QStringLiteral("Page Number");
    // The error is all that follows the third ";", whatever it holds.
    const QString error = Message.section(u';', 3);
    return QStringLiteral("Id: %1 | Page: %2 | Object: %3 | Error: %4")
        .arg(f.value(2), pageText, kindText, error);
}

TfrmOrderCreate::TfrmOrderCreate(TFBEdit &Editor) : editor_(Editor) {
    setObjectName(QStringLiteral("frmOrderCreate"));
    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->Loaded();
}

TfrmOrderCreate::~TfrmOrderCreate() = default;

QString TfrmOrderCreate::Text(const QString &Key) const {
    return lngSource_->GetTextW(Key);
}

void TfrmOrderCreate::SetStaging(const QString &Folder, TZuMemIniFile *Index) {
    staging_ = Folder;
    index_ = Index;
}

bool TfrmOrderCreate::Run(const QString &FileName, const QByteArray &Comment) {
    fileName_ = FileName;
    comment_ = Comment;
    printDpi_ = EditSettings().PrintResDpi > 0 ? EditSettings().PrintResDpi : 300;
    bool ok = false;
    try {
        ForceFolder(ExpandPath(QStringLiteral("{_orders}")));
        ForceFolder(QFileInfo(FileName).absolutePath());
        ok = ProgressExecuteOnce(
            Text(QStringLiteral("TxtCreateOrder")), Text(QStringLiteral("TxtCreateOrder2")),
            nullptr, false,
            [this](TProgressWindow *Window, bool &Failed) { BuildArchive(Window, Failed); });
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Order Create: ") + QString::fromUtf8(e.what()));
        ok = false;
    }
    if (!tempArchive_.isEmpty())
        QFile::remove(tempArchive_);
    ok = ok && QFileInfo(FileName).isFile();
    if (ok)
        LngMessageDlg(Text(QStringLiteral("MsgExportOK")), mtInformation, MsgButtons({mbOK}), 0);
    else
        LngMessageDlg(Text(QStringLiteral("MsgExportError")), mtError, MsgButtons({mbOK}), 0);
    return ok;
}

void TfrmOrderCreate::BuildArchive(TProgressWindow *Window, bool &Failed) {
    Failed = true;
    window_ = Window;
    const auto forget = qScopeGuard([this] {
        window_ = nullptr;
        index_ = nullptr;
    });
    // Staging folder and temporary archive: new names of the run's own in
    // the working folder, owner only; both are gone at the end.
    const QString wtmp = QDir::cleanPath(ExpandPath(QStringLiteral("{wtmp}")));
    QTemporaryDir staging(wtmp + QStringLiteral("/VolumbraXXXXXX"));
    staging.setAutoRemove(false);
    if (!staging.isValid() || !QFileInfo(staging.path()).isDir())
        return;
    staging_ = staging.path();
    {
        QTemporaryFile temp(wtmp + QStringLiteral("/_$tmp$_XXXXXX"));
        temp.setAutoRemove(false);
        if (!temp.open())
            return;
        tempArchive_ = temp.fileName();
    }
    const auto cleanUp = qScopeGuard([this] {
        if (!tempArchive_.isEmpty())
            QFile::remove(tempArchive_);
        DeleteFolderTreeW(staging_);
    });
    try {
        QFile::remove(OrderLogFile());
        if (Window) {
            Window->setWindowTitle(Text(QStringLiteral("TxtCreateOrder")));
            Window->SetStatus(Text(QStringLiteral("TxtCreateOrder2")));
        }
        // A longer comment does not fit the archive; cut, it would lose the order.
        if (comment_.isEmpty() || comment_.size() > kMaxArchiveComment)
            throw EOrderStaging(QStringLiteral("The order description does not fit the archive"));
        const QString indexFile = staging_ + QStringLiteral("/project.dat");
        if (!editor_.WriteProjectDat(indexFile, 1))
            throw EOrderStaging(QStringLiteral("The project index cannot be written"));
        {
            TZuMemIniFile index(indexFile);
            index_ = &index;
            Stage();
            index.UpdateFile();
            index_ = nullptr;
        }

        const QString home = ElementHomeFolder();
        if (!home.isEmpty() && QFileInfo::exists(home + QStringLiteral("/dates.dbf")) &&
            !CopyFileSet(home + QStringLiteral("/dates.*"), staging_ + u'/', 0))
            throw EOrderStaging(QStringLiteral("The date table cannot be copied"));

        if (Window) {
            Window->ResetPosition();
            Window->SetStatus(Text(QStringLiteral("TxtCreateOrder3")));
        }
        if (ReadProductSetting(QStringLiteral("snapshots"), QStringLiteral("engine")) ==
            QLatin1String("1")) {
            const int width = ReadProductSetting(QStringLiteral("snapshot_width"),
                                                 QStringLiteral("engine"), QStringLiteral("400"))
                                  .toInt();
            const int quality = ReadProductSetting(QStringLiteral("snapshot_compression"),
                                                   QStringLiteral("engine"), QStringLiteral("90"))
                                    .toInt();
            const bool withBleed =
                ReadProductSetting(QStringLiteral("snapshot_withbleed"), QStringLiteral("engine")) == QLatin1String("1");
            const quint32 flags = withBleed ? quint32(TFBEdit::esWithBleed) : 0;
            if (width <= 0 || width > 10000 || quality <= 0 || quality > 100 ||
                !editor_.ExportSnapshots(staging_, width, flags, nullptr, quality))
                throw EOrderStaging(QStringLiteral("The snapshots cannot be made"));
        }

        const QByteArray password = ProjectArchivePassword();
        QFile::remove(tempArchive_);
        {
            ZipArchive zip(tempArchive_, ZipArchive::OpenMode::Create);
            // Pictures are already compressed: JPEG files and JPEG-coded
            // print files go in stored.
            zip.AddFolder(staging_, password, {QStringLiteral(".jpg"), QStringLiteral(".jpeg")},
                          false, true, [](const QString &File) {
                              return File.endsWith(QLatin1String(".image"), Qt::CaseInsensitive) &&
                                     IsJpegFile(File);
                          });
            zip.SetComment(comment_);
            zip.SetProgressHandler(
                [this](ZipProgressKind Kind, qint64 Value) { ZipProgress(Kind, Value); });
            if (Window)
                Window->SetStatus(Text(QStringLiteral("TxtCreateOrder4")));
            DelayProcessingMessages(200);
            zip.Commit();
        }
        if (!QFileInfo(tempArchive_).isFile())
            throw EOrderStaging(QStringLiteral("The archive was not written"));

        if (Window)
            Window->SetStatus(Text(QStringLiteral("TxtCreateOrder5")));
        DelayProcessingMessages(200);
        {
            ZipArchive check(tempArchive_, ZipArchive::OpenMode::Read);
            check.Test(password);
            if (check.Comment() != comment_)
                throw EOrderStaging(QStringLiteral("The archive comment does not read back"));
        }
        QString moveError;
        if (!MoveIntoPlace(tempArchive_, fileName_, &moveError))
            throw EOrderStaging(QStringLiteral("The archive cannot be moved to %1: %2").arg(fileName_, moveError));
        tempArchive_.clear();
        Failed = false;
    } catch (const std::exception &e) {
        const QString message =
            dynamic_cast<const EZuError *>(&e)    ? static_cast<const EZuError &>(e).Message()
            : dynamic_cast<const EZipError *>(&e) ? static_cast<const EZipError &>(e).Message()
                                                  : QString::fromUtf8(e.what());
        DebugLog(QStringLiteral("Order Create: ") + message);
        QFile log(OrderLogFile());
        if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
            log.write(FormatOrderError(message).toLocal8Bit());
        Failed = true;
    }
}

void TfrmOrderCreate::ZipProgress(ZipProgressKind Kind, qint64 Value) {
    if (!window_)
        return;
    switch (Kind) {
    case ZipProgressKind::TotalSize:
        zipTotal_ = Value;
        zipDone_ = 0;
        window_->ResetPosition();
        break;
    case ZipProgressKind::BytesDone:
        zipDone_ += Value;
        if (zipTotal_ > 0)
            window_->SetPosition(static_cast<int>(std::lround(
                                     std::min<double>(zipDone_, zipTotal_) * 100.0 / zipTotal_)),
                                 -1);
        break;
    case ZipProgressKind::End:
        window_->SetPosition(100, -1);
        break;
    }
}

void TfrmOrderCreate::Stage() {
    const QStringList sections = index_->ReadSections();
    const qsizetype count = sections.size();
    TOrderPrintFiles printFiles(*index_);
    printFiles_ = &printFiles;
    const auto forget = qScopeGuard([this] { printFiles_ = nullptr; });
    for (qsizetype i = 0; i < count; ++i) {
        const QString &section = sections[i];
        const QStringList fields = section.split(u';');
        try {
            printOrder_ = i;
            if (fields.size() == 3) {
                // The id names the staged files: it must be a plain file name.
                if (!IsValidObjectId(fields[2]))
                    Raise(section, QStringLiteral(" Invalid object id"));
                const QString kind = fields[1].toLower();
                if (kind == QLatin1String("bgd"))
                    PrepareBackgroundObject(section);
                else if (kind == QLatin1String("img"))
                    PrepareImageObject(section);
                else if (kind == QLatin1String("txt") || kind == QLatin1String("spi"))
                    PrepareTextObject(section);
                else if (kind == QLatin1String("cal") || kind == QLatin1String("clp") ||
                         kind == QLatin1String("pno"))
                    PrepareClipartObject(section);
            }
        } catch (...) {
            // A print file of this section or one before it that failed
            // stops the build first, as it would have failed first.
            printFiles.Finish(i);
            throw;
        }
        if (window_)
            window_->SetPosition(static_cast<int>(std::lround((i + 1) * 100.0 / count)), -1);
        if (i % 2 == 0)
            QCoreApplication::processEvents();
    }
    printFiles.Finish(-1);
}

QString TfrmOrderCreate::Value(const QString &Section, const QString &Key) const {
    return index_->ReadString(Section, Key);
}

QString TfrmOrderCreate::StoredFile(const QString &Value, const QString &Ext) const {
    if (Value.isEmpty())
        return {};
    QString file = QDir::cleanPath(ExpandStoredPath(Value));
    if (!Ext.isEmpty())
        file = WithExtension(file, Ext);
    return IsInsideProgramFolders(file) ? file : QString();
}

QString TfrmOrderCreate::Missing(const QString &Value, const QString &Ext) {
    return WithExtension(QDir::cleanPath(ExpandStoredPath(Value)), Ext);
}

void TfrmOrderCreate::Raise(const QString &Section, const QString &Text) const {
    throw EOrderStaging(Section + Text);
}

void TfrmOrderCreate::CopyIntoStaging(const QString &Section, const QString &File,
                                      const QString &Failure) const {
    const QString target = staging_ + u'/' + FileNameOf(File);
    QFile::remove(target);
    if (!CopyFileSet(File, target, cfsClearAttributes))
        Raise(Section, Failure);
}

void TfrmOrderCreate::PrepareBackgroundObject(const QString &Section) {
    const QString data = Value(Section, QStringLiteral("data"));
    if (data.isEmpty())
        return;
    const QString sourceType = Value(Section, QStringLiteral("sourcetype")).toLower();
    if (sourceType == QLatin1String("image") || sourceType == QLatin1String("customimage")) {
        const QString picture = StoredFile(data, QStringLiteral(".image"));
        if (picture.isEmpty() || !QFileInfo(picture).isFile())
            Raise(Section, QStringLiteral("; Background ") +
                               Missing(data, QStringLiteral(".image")) +
                               QStringLiteral(" does not exists"));
        const QStringList clip = Value(Section, QStringLiteral("clip")).split(u';');
        const auto field = [&clip](int i) {
            bool ok = false;
            const int v = clip.value(i).trimmed().toInt(&ok);
            return ok ? v : -1;
        };
        const TRect32 crop{field(0), field(1), field(2), field(3)};
        if (!ExportCroppedImage(picture, staging_, crop, false))
            Raise(Section, QStringLiteral("; Background cannot get prepared"));
    } else if (sourceType == QLatin1String("extralib") ||
               sourceType == QLatin1String("customextralib")) {
        index_->WriteString(Section, QStringLiteral("data"),
                            Value(Section, QStringLiteral("source")));
        index_->WriteString(Section, QStringLiteral("type"), QStringLiteral("image"));
        index_->DeleteKey(Section, QStringLiteral("source"));
    } else if (sourceType == QLatin1String("lib")) {
        QString value = data;
        value.replace(QStringLiteral("{_tcover}"), QStringLiteral("{cover}"), Qt::CaseInsensitive);
        value.replace(QStringLiteral("{_tbackground}"), QStringLiteral("{background}"),
                      Qt::CaseInsensitive);
        index_->WriteString(Section, QStringLiteral("data"), value);
    }
}

void TfrmOrderCreate::PrepareImageObject(const QString &Section) {
    const QString source = Value(Section, QStringLiteral("source"));
    const QString sourceName = FileNameOf(QString(source).replace(u'\\', u'/'));
    if (sourceName.startsWith(QLatin1String("###mask###"), Qt::CaseInsensitive)) {
        index_->WriteString(Section, QStringLiteral("data"), QString());
        index_->WriteString(Section, QStringLiteral("source"), QString());
        return;
    }
    const QString data = Value(Section, QStringLiteral("data"));
    if (!data.isEmpty()) {
        QString picture = StoredFile(data, QStringLiteral(".imagex"));
        if (picture.isEmpty() || !QFileInfo(picture).isFile())
            picture = StoredFile(data, QStringLiteral(".image"));
        if (picture.isEmpty() || !QFileInfo(picture).isFile())
            Raise(Section, QStringLiteral("; Image ") + Missing(data, QStringLiteral(".image")) +
                               QStringLiteral(" does not exists"));
        const QStringList position = Value(Section, QStringLiteral("position")).split(u';');
        const float width = position.value(2).toFloat(), height = position.value(3).toFloat();
        if (!(width > 0 && height > 0 && width < 100000 && height < 100000))
            Raise(Section, QStringLiteral("; Image cannot get prepared"));
        // Within the walk over the index the print file is made beside it.
        if (printFiles_)
            printFiles_->Add(printOrder_, Section,
                             OrderImageRequest(*index_, Section, picture, staging_, width, height, printDpi_, false));
        else if (!RenderOrderImage(*index_, Section, picture, staging_, width, height, printDpi_, false))
            Raise(Section, QStringLiteral("; Image cannot get prepared"));
    }
    if (!PrepareObjectEffects(Section))
        Raise(Section, QStringLiteral("; Image Effects cannot get prepared"));
}

void TfrmOrderCreate::PrepareTextObject(const QString &Section) {
    const QString data = Value(Section, QStringLiteral("data"));
    if (data.isEmpty())
        return;
    const QString file = StoredFile(data, QStringLiteral(".text"));
    if (file.isEmpty() || !QFileInfo(file).isFile())
        Raise(Section, QStringLiteral("; Text ") + Missing(data, QStringLiteral(".text")) +
                           QStringLiteral(" does not exists"));
    CopyIntoStaging(Section, file, QStringLiteral("; Text file cannot be copied"));
    if (!PrepareObjectEffects(Section))
        Raise(Section, QStringLiteral("; Text Effects cannot get prepared"));
    if (Value(Section, QStringLiteral("type"))
            .compare(QLatin1String("simple"), Qt::CaseInsensitive) != 0)
        return;
    const QString staged = staging_ + u'/' + FileNameOf(file);
    QFile in(staged);
    if (!in.open(QIODevice::ReadOnly) || in.size() > (qint64(64) << 20))
        Raise(Section, QStringLiteral("; Text file cannot be copied"));
    QByteArray bytes = in.readAll();
    in.close();
    if (bytes.startsWith("\xFF\xFE"))
        bytes.remove(0, 2);
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    const QString text = utf16(bytes);
    const QString key = Value(Section, QStringLiteral("simpletext"));
    TZuSimpleText format;
    SimpleTextFromKey(key, 0, format);
    if (key.section(u';', 3, 3).trimmed().isEmpty())
        format.Alignment = 1;
    QString rtf;
    SimpleTextRecordToRtf(text, format, rtf);
    if (!WriteTextSideFile(staged, rtf))
        Raise(Section, QStringLiteral("; Text file cannot be copied"));
    index_->WriteString(Section, QStringLiteral("type"), QStringLiteral("rtf"));
    index_->DeleteKey(Section, QStringLiteral("simpletext"));
}

void TfrmOrderCreate::PrepareClipartObject(const QString &Section) {
    const QString data = Value(Section, QStringLiteral("data"));
    const QString file = StoredFile(data, QStringLiteral(".clp"));
    if (file.isEmpty() || !QFileInfo(file).isFile())
        Raise(Section, QStringLiteral("; Clipart ") + Missing(data, QStringLiteral(".clp")) +
                           QStringLiteral(" does not exists"));
    CopyIntoStaging(Section, file, QStringLiteral("; Clipart file cannot be copied"));
    if (!PrepareObjectEffects(Section))
        Raise(Section, QStringLiteral("; Clipart Effects cannot get prepared"));
}

bool TfrmOrderCreate::PrepareObjectEffects(const QString &Section) {
    try {
        const QString id = Section.section(u';', 2);
        if (!IsValidObjectId(id))
            return false;
        for (int n = 0; n <= 3; ++n) {
            if (Value(Section, QStringLiteral("effect%1").arg(n)).isEmpty())
                continue;
            if (n == 0) {
                if (!RenderShadowEffect(Section,
                                        staging_ + u'/' + id + QStringLiteral(".e0.image")))
                    return false;
            } else if (n == 1 || n == 3) {
                const QString data = Value(Section, QStringLiteral("data"));
                const QString base =
                    data.isEmpty()
                        ? QDir::cleanPath(ExpandPath(QStringLiteral("{home}"))) + u'/' + id
                        : StoredFile(data);
                if (base.isEmpty())
                    return false;
                const QString ending = QStringLiteral(".e%1.clp").arg(n);
                const QString target = staging_ + u'/' + id + ending;
                QFile::remove(target);
                if (!QFileInfo(base + ending).isFile() || !IsInsideProgramFolders(base + ending) ||
                    !CopyFileSet(base + ending, target, cfsClearAttributes))
                    return false;
            }
        }
        return true;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Order Create: effects of ") + Section + QStringLiteral(": ") +
                 QString::fromUtf8(e.what()));
        return false;
    }
}

bool TfrmOrderCreate::RenderShadowEffect(const QString &Section, const QString &FileName) {
    const std::unique_ptr<TFBLayoutObject> layer =
        editor_.CreateObjectLayer(Section.section(u';', 2));
    if (!layer || !layer->EffectManager)
        return false;
    TFBLayoutEffect *shadow = layer->EffectManager->Effect(letShadow);
    return shadow && shadow->SaveAsJpeg(FileName);
}

bool CreateOrderArchive(TFBEdit &Editor, const QString &FileName, const QByteArray &Comment) {
    bool ok = false;
    try {
        TfrmOrderCreate form(Editor);
        ok = form.Run(FileName, Comment);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Order Create: ") + QString::fromUtf8(e.what()));
        ok = false;
    }
    QCoreApplication::processEvents();
    return ok;
}
