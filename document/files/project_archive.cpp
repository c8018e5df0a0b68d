#include "document/files/project_archive.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/archive_inspection.h"
#include "core/formats/pc1.h"
#include "core/util/day_number.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "core/util/printer_dc.h"
#include "core/util/secrets.h"
#include "document/editor/fb_edit.h"
#include "document/model/double_page.h"
#include "document/model/element_files.h"
#include "document/model/product_names.h"
#include "platform/files/atomic_file.h"
#include "platform/files/start_beside.h"
#include "platform/zip/zip_archive.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>

// project.dat, as written (an INI file in UTF-8, sections in this order):
//
//   [common]     version=4, createdwith, product (two hex digits, empty
//                without a product), productstr, format, formatsub,
//                formatstr, formatdetails, style, pages, projectlayout,
//                cover, printer ("<dpi>;<printer name>")
//   [options]    the project's options (names beginning with "$" left out)
//   [controls]   the project's controls
//   [template]   the template list, then id=<template id>
//   <2n>;...     the records of spread n's left page, <2n+1>;... its right
//                page (n: the spread's index, or its place in a subset)

namespace {

QString Why(const std::exception &e) { return QString::fromUtf8(e.what()); }

QString Line(const char *key, const QString &value) {
    // A value runs to the end of its line: a line break in it would make
    // lines of its own.
    QString v = value;
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return QLatin1String(key) + u'=' + v;
}

void WriteList(TZuMemIniFile &Ini, const QString &Section, const TZuHashList &List) {
    List.SaveToIni(Ini, Section);
    if (!Ini.SectionExists(Section)) {
        // The section stands in the file also when it is empty.
        Ini.WriteString(Section, QStringLiteral("x"), QString());
        Ini.DeleteKey(Section, QStringLiteral("x"));
    }
}

QString PrinterField(const TFBEdit &Edit) {
    const std::shared_ptr<const TPrinterDC> dc = CachedPrinterDC().lock();
    if (dc)
        return QString::number(dc->Dpi()) + u';' + dc->PrinterName();
    return QString::number(Edit.PrinterDpi > 0 ? Edit.PrinterDpi : 300) + u';';
}

void WriteCommon(const TFBEdit &Edit, TZuMemIniFile &Ini, const QList<int> *Spreads) {
    const QString c = QStringLiteral("common");
    const int layout = Edit.BookFormat.ProjectLayout;
    int pages = Edit.GetPageCount();
    if (Spreads)
        pages = int(Spreads->size()) - (layout == 0 || layout == 2 ? 1 : 0);
    Ini.WriteString(c, QStringLiteral("version"), QStringLiteral("4"));
    Ini.WriteString(c, QStringLiteral("createdwith"), GetApplicationName() + u' ' + GetVersion());
    Ini.WriteString(c, QStringLiteral("product"), Edit.GetProductCode());
    Ini.WriteString(c, QStringLiteral("productstr"), Edit.ProductStr);
    Ini.WriteInteger(c, QStringLiteral("format"), Edit.FormatNumber);
    Ini.WriteInteger(c, QStringLiteral("formatsub"), Edit.FormatSubNumber);
    Ini.WriteString(c, QStringLiteral("formatstr"), Edit.FormatTitle);
    Ini.WriteString(c, QStringLiteral("formatdetails"), Edit.FormatDetails);
    Ini.WriteString(c, QStringLiteral("style"), Edit.StyleName);
    Ini.WriteInteger(c, QStringLiteral("pages"), pages);
    Ini.WriteInteger(c, QStringLiteral("projectlayout"), layout);
    Ini.WriteString(c, QStringLiteral("cover"), Edit.CoverTemplate);
    Ini.WriteString(c, QStringLiteral("printer"), PrinterField(Edit));
}

TFBDoublePage &SpreadOf(const TFBEdit &Edit, qsizetype Index) {
    if (Index < 0 || size_t(Index) >= Edit.Spreads.size())
        throw std::out_of_range("spread " + std::to_string(Index) + " does not exist");
    auto *spread = dynamic_cast<TFBDoublePage *>(Edit.Spreads[size_t(Index)].get());
    if (!spread)
        throw std::runtime_error("spread " + std::to_string(Index) + " cannot be written");
    return *spread;
}

// The plain comment text (see the header).
QString ArchiveCommentText(const TFBEdit &Edit, int Version, const TSaveData &Data) {
    QStringList lines{QStringLiteral("[common]"),
                      Line("version", QString::number(Version)),
                      Line("licenseid", GetLicenseId()),
                      Line("productstr", ProductNameOf(Edit.ProductNumber)),
                      Line("formatstr", Edit.FormatTitle),
                      Line("pages", QString::number(Edit.GetPageCount())),
                      Line("changed", FloatToStrDot(DateTimeToDayNumber(QDateTime::currentDateTime()))),
                      Line("comment", Data.Comment)};
    if (Version == 4)
        lines << Line("projectfiles", QDir::toNativeSeparators(SideFolderOf(Data.FileName)));
    return lines.join(QStringLiteral("\r\n"));
}

// Pictures whose data is compressed already (a picture element keeps its
// JPEG as "<id>.image"): deflating them costs time and gains nothing.
bool IsCompressedPicture(const QString &File) {
    const quint8 kind = DetectFileKind(File);
    return kind == 1 || kind == 2;
}

QByteArray ScrambledComment(const QString &Text) { return Pc1EncryptWide(Text, SecretBytes(TSecret::Pc1ArchiveKey)); }

bool CommentReadsBack(const QString &ZipFile, const QString &Text) {
    const bool same = ReadArchiveComment(ZipFile) == Text;
    if (!same)
        DebugLog(QStringLiteral("Save: the comment of %1 does not read back").arg(ZipFile));
    return same;
}

// The side folder may be written into (or made): it is missing, or it is
// the project's own.
bool MayUseSideFolder(const QString &ArchiveFile, const QString &SideFolder) {
    const QFileInfo info(SideFolder);
    if (!info.exists() && !info.isSymLink())
        return true;
    return IsOwnSideFolder(ArchiveFile, SideFolder);
}

void MarkSideFolder(const QString &SideFolder) {
    QFile marker(SideFolder + u'/' + QLatin1String(kSideFolderMarker));
    if (!marker.exists() && marker.open(QIODevice::WriteOnly))
        marker.write("Volumbra project files\n");
}

} // namespace

TFBZipHook::TFBZipHook(TFBEdit &Edit, ZipArchive &Zip, bool Progress) : edit_(Edit) {
    if (Progress)
        Zip.SetProgressHandler([&Edit](ZipProgressKind Kind, qint64 Value) { Edit.ZipProgress(int(Kind), Value); });
    Edit.ZipCancel = [&Zip](bool Value) { Zip.SetCancel(Value); };
}

TFBZipHook::~TFBZipHook() { edit_.ZipCancel = nullptr; }

QString SideFolderOf(const QString &ArchiveFile) {
    const QFileInfo info(ArchiveFile);
    return QDir::cleanPath(info.path() + u'/' + info.completeBaseName() + QStringLiteral(" Files"));
}

bool IsOwnSideFolder(const QString &ArchiveFile, const QString &SideFolder) {
    const QFileInfo info(SideFolder);
    if (info.isSymLink() || !info.isDir())
        return false;
    if (QFileInfo(SideFolder + u'/' + QLatin1String(kSideFolderMarker)).isFile())
        return true;
    const QString text = ReadArchiveComment(ArchiveFile);
    if (text.isEmpty())
        return false;
    const std::unique_ptr<TZuMemIniFile> comment = TZuMemIniFile::FromText(text);
    if (comment->ReadString(QStringLiteral("common"), QStringLiteral("version")).trimmed() != QLatin1String("4"))
        return false;
    QString named = comment->ReadString(QStringLiteral("common"), QStringLiteral("projectfiles")).trimmed();
    named.replace(u'\\', u'/');
    while (named.endsWith(u'/'))
        named.chop(1);
    const QString last = named.mid(named.lastIndexOf(u'/') + 1);
    return !last.isEmpty() && last == info.fileName();
}

namespace {

// The files that go with a new index archive (mode 0): Copy runs on a
// thread of its own while the archive is packed and written, and is waited
// for before the archive replaces Target; false from it leaves Target as it
// was. What it reports reaches Progress on the saving thread.
struct TIndexFiles {
    std::function<bool(const TProgressCallback &)> Copy;
    TProgressCallback Progress;
};

// Runs Files->Copy beside the caller; Wait() gives its answer.
class TFilesBeside {
public:
    explicit TFilesBeside(const TIndexFiles *Files) : files_(Files) {
        if (!files_)
            return;
        done_ = StartBeside([this] { return files_->Copy([this](int Percent) { percent_ = Percent; }); });
    }
    bool Wait() {
        if (answer_)
            return *answer_;
        if (!done_.valid())
            return *(answer_ = true);
        int shown = -1;
        const auto show = [&] {
            const int now = percent_;
            if (now != shown && now >= 0 && files_->Progress)
                files_->Progress(shown = now);
        };
        while (done_.wait_for(std::chrono::milliseconds(15)) == std::future_status::timeout)
            show();
        answer_ = false; // should it throw
        answer_ = done_.get();
        show();
        return *answer_;
    }

private:
    const TIndexFiles *files_;
    std::atomic<int> percent_{-1};
    std::optional<bool> answer_;
    // Last: its end waits for a copy under way, also when nobody asked for
    // its answer, while what the copy reports to still stands.
    std::future<bool> done_;
};

// WriteProjectDat; with Files (mode 0) as TIndexFiles tells.
bool WriteIndex(TFBEdit &Edit, const QString &Target, int Mode, const QList<int> *Spreads, const QString *Comment,
                const TIndexFiles *Files) {
    QString folder;
    bool result = false;
    try {
        if (!CreateUniqueTempFolder(QStringLiteral("Tessarine"), folder))
            throw std::runtime_error("no temporary folder");
        const QString index = folder + QStringLiteral("/project.dat");
        TZuMemIniFile ini(index);
        WriteCommon(Edit, ini, Spreads);
        WriteList(ini, QStringLiteral("options"), Edit.Options);
        WriteList(ini, QStringLiteral("controls"), Edit.Controls);
        WriteList(ini, QStringLiteral("template"), Edit.Template);
        ini.WriteString(QStringLiteral("template"), QStringLiteral("id"), Edit.TemplateId);

        // The archive being replaced is read, for what the new one may copy
        // as it is stored there, while the spreads are saved.
        std::optional<ZipArchive> zip;
        if (Mode == 0) {
            zip.emplace(Target, ZipArchive::OpenMode::Create);
            zip->ReuseStoredFrom(Target);
        }
        const QString home = ElementHomeFolder();
        const qsizetype count = Spreads ? Spreads->size() : qsizetype(Edit.Spreads.size());
        const auto spread = [&](qsizetype i) -> TFBDoublePage & { return SpreadOf(Edit, Spreads ? Spreads->at(i) : i); };
        // The thumbnails come in together before anything below reads them;
        // one that cannot be written is left out, as ever. A thumbnail that
        // did not change keeps its file (and its time, so the side folder's
        // copy stays); every other ".bmp" of the home folder goes.
        AtomicFileBatch thumbnailFiles;
        for (qsizetype i = 0; i < count; ++i)
            spread(i).SaveThumbnail(int(i), &thumbnailFiles);
        QSet<QString> kept;
        for (const QString &t : thumbnailFiles.Targets())
            kept.insert(QFileInfo(t).fileName());
        QString error;
        const bool thumbnailsCommitted = thumbnailFiles.Commit(&error);
        if (!thumbnailsCommitted)
            DebugLog(QStringLiteral("WriteProjectDat: ") + error);
        // One listing: the thumbnails packed below (no hidden or linked
        // ones, in the order of their names), the other ".bmp" files removed.
        QStringList thumbnails;
        if (!home.isEmpty()) {
            QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::System);
            while (it.hasNext()) {
                const QFileInfo bmp = it.nextFileInfo();
                if (!bmp.fileName().endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
                    continue;
                if (!kept.contains(bmp.fileName()))
                    DeleteFileWide(bmp.filePath());
                else if (!bmp.isSymLink() && !bmp.isHidden())
                    thumbnails << bmp.fileName();
            }
            thumbnails.sort();
        }
        // The home folder stays as it is from here: the files beside an
        // index archive are copied while the records are saved and packed.
        TFilesBeside files(Mode == 0 ? Files : nullptr);
        for (qsizetype i = 0; i < count; ++i)
            spread(i).SaveRecordsTo(ini, int(i));
        // Packed or kept in the home folder, the index goes from memory (a
        // new index file is plain UTF-8, as UpdateFile writes it); only a
        // copy to Target is written here first.
        const QByteArray indexBytes = ini.GetText().toUtf8();
        if (Mode == 1)
            ini.UpdateFile();
        // The index kept in the home folder (mode 2).
        bool indexAdded = false;
        if (Mode == 2 && !home.isEmpty()) {
            AtomicFileBatch indexFile;
            indexAdded = indexFile.Add(home + QStringLiteral("/project.dat"), indexBytes, &error) &&
                         indexFile.Commit(&error);
            if (!indexAdded)
                DebugLog(QStringLiteral("WriteProjectDat: ") + error);
        }

        switch (Mode) {
        case 2:
            result = indexAdded && thumbnailsCommitted;
            break;
        case 1:
            result = CopyFileSet(index, Target, 0);
            break;
        case 0: {
            // The commit replaces Target only with the whole archive.
            // The thumbnails of the spreads that did not change are copied
            // from the archive being replaced as they are stored there.
            const QByteArray password = ProjectArchivePassword();
            zip->AddData(indexBytes, QStringLiteral("project.dat"), password);
            for (const QString &name : std::as_const(thumbnails))
                zip->AddFile(home + u'/' + name, name, password);
            // A comment given goes in with the entries (setting it
            // afterwards would write the whole archive again) and is read
            // back before the archive takes Target's name.
            if (Comment)
                zip->SetComment(ScrambledComment(*Comment));
            if (Comment || Files)
                zip->SetCommitCheck([&](const QString &file) {
                    return (!Comment || CommentReadsBack(file, *Comment)) && files.Wait();
                });
            TFBZipHook hook(Edit, *zip, false);
            zip->Commit();
            result = true;
            break;
        }
        default:
            break;
        }
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("WriteProjectDat: ") + Why(e));
        result = false;
    }
    if (!folder.isEmpty())
        DeleteFolderTreeW(folder);
    return result;
}

} // namespace

bool TFBEdit::WriteProjectDat(const QString &Target, int Mode, const QList<int> *Spreads, const QString *Comment) {
    return WriteIndex(*this, Target, Mode, Spreads, Comment, nullptr);
}

bool TFBEdit::WriteArchiveComment(int Version, const QString &ZipFile, const TSaveData &Data) {
    const QString file = ZipFile.isEmpty() ? Data.FileName : ZipFile;
    try {
        if (!QFileInfo(file).isFile())
            return false;
        const QString text = ArchiveCommentText(*this, Version, Data);
        {
            ZipArchive zip(file, ZipArchive::OpenMode::Modify);
            zip.SetComment(ScrambledComment(text));
            TFBZipHook hook(*this, zip, false);
            zip.Commit();
        }
        return CommentReadsBack(file, text);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("WriteArchiveComment: ") + Why(e));
        return false;
    }
}

bool TFBEdit::SaveAsSplitArchive(const TSaveData &Data) {
    try {
        const QString target = AtomicTargetName(Data.FileName);
        const QString side = SideFolderOf(Data.FileName);
        if (!MayUseSideFolder(target, side)) {
            DebugLog(QStringLiteral("Save: %1 exists and is not this project's folder").arg(side));
            LastError = ObjectsText(QStringLiteral("MsgForeignProjectFiles"));
            return false;
        }
        const QString work = ExpandPath(QStringLiteral("{_tmp}"));
        if (!QFileInfo(work).isDir()) // else the mirror would empty the side folder
            return false;
        const QString comment = ArchiveCommentText(*this, 4, Data);
        // The files go while the new index archive is made and goes to
        // disk, before it takes the target's name: until then the previous
        // index stays in force, and the files it names are only replaced;
        // those the new index no longer names go only once it is in place.
        QStringList stale;
        TIndexFiles files;
        files.Copy = [&](const TProgressCallback &Progress) {
            if (!MirrorFolder(work, side, Progress, &stale)) {
                DebugLog(QStringLiteral("Save: cannot copy the project's files to ") + side);
                return false;
            }
            MarkSideFolder(side);
            stale.removeAll(side + u'/' + QLatin1String(kSideFolderMarker));
            return true;
        };
        files.Progress = [this](int Percent) {
            if (OnProgress && !Cancel)
                OnProgress(*this, Percent);
        };
        if (!WriteIndex(*this, target, 0, nullptr, &comment, &files))
            return false;
        for (const QString &file : std::as_const(stale))
            QFile::remove(file);
        return true;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("SaveAsSplitArchive: ") + Why(e));
        return false;
    }
}

bool TFBEdit::SaveAsSingleArchive(const TSaveData &Data) {
    try {
        const QString target = AtomicTargetName(Data.FileName);
        if (!WriteProjectDat(Data.FileName, 2))
            return false;
        const QString home = ElementHomeFolder();
        if (home.isEmpty())
            return false;
        // The folder of an earlier split-form save goes when the archive
        // it belonged to is replaced; anyone else's stays.
        const QString side = SideFolderOf(Data.FileName);
        const bool dropSide = QFileInfo(side).isDir() && IsOwnSideFolder(target, side);
        // The comment goes in with the entries: setting it afterwards
        // would copy the whole archive once more. The archive is written
        // beside the target and takes its name only whole, checked and on
        // disk (the commit's atomic write): one temporary file, one flush.
        const QString text = ArchiveCommentText(*this, 5, Data);
        {
            ZipArchive zip(target, ZipArchive::OpenMode::Create);
            zip.AddFolder(home, ProjectArchivePassword(), {QStringLiteral(".jpg"), QStringLiteral(".jpeg")}, true,
                          true, IsCompressedPicture);
            zip.SetComment(ScrambledComment(text));
            // The new archive is read back before it takes the target's
            // name, while the disk catches up with it; what
            // the commit wrote is checked against what it reports rather
            // than deciphered again.
            zip.SetCommitCheck([&](const QString &file) {
                const ZipWrittenEntries written = zip.Written();
                if (CommentReadsBack(file, text) && VerifyProjectArchive(home, file, &written))
                    return true;
                DebugLog(QStringLiteral("Save: the new archive does not verify"));
                return false;
            });
            TFBZipHook hook(*this, zip, true);
            zip.Commit();
        }
        if (dropSide)
            DeleteFolderTreeW(side);
        return true;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("SaveAsSingleArchive: ") + Why(e));
        return false;
    }
}
