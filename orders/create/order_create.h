#pragma once
// The order archive: the project index, the print file of every element, the
// date table and the snapshots, staged in a folder of their own and packed
// into a password-protected ZIP whose comment carries the order description.

#include "core/util/errors.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class TFBEdit;
class TLanguageSource;
class TOrderPrintFiles;
class TProgressWindow;
class TZuMemIniFile;
enum class ZipProgressKind;

// An element that cannot be staged: the section's name and what failed.
class EOrderStaging : public EZuError {
public:
    using EZuError::EZuError;
};

// "Id: … | Page: … | Object: … | Error: …" of a staging error for the order
// log; a message without ";" stays as it is.
QString FormatOrderError(const QString &Message);

// Never shown: it carries the texts of the packing (section frmOrderCreate)
// and the state of one run.
class TfrmOrderCreate : public QObject {
    Q_OBJECT
public:
    explicit TfrmOrderCreate(TFBEdit &Editor);
    ~TfrmOrderCreate() override;

    // Packs the project into FileName with Comment under the progress
    // window; MsgExportOK or MsgExportError. True when the archive is there.
    bool Run(const QString &FileName, const QByteArray &Comment);
    // The progress window's work.
    void BuildArchive(TProgressWindow *Window, bool &Failed);
    // The ZIP layer's progress: the bar follows the bytes packed.
    void ZipProgress(ZipProgressKind Kind, qint64 Value);

    // Stagers of one section of the staged index (its changes go there);
    // they raise EOrderStaging.
    void PrepareBackgroundObject(const QString &Section);
    void PrepareImageObject(const QString &Section);
    void PrepareTextObject(const QString &Section);
    void PrepareClipartObject(const QString &Section);
    bool PrepareObjectEffects(const QString &Section);
    bool RenderShadowEffect(const QString &Section, const QString &FileName);

    QString Text(const QString &Key) const;

    // The staging folder and index of a run (tests stage single sections).
    void SetStaging(const QString &Folder, TZuMemIniFile *Index);

private:
    void Stage();
    QString Value(const QString &Section, const QString &Key) const;
    // A stored file name of the section, expanded; empty when it lies
    // outside the program's folders (it is then as good as missing).
    QString StoredFile(const QString &Value, const QString &Ext = {}) const;
    // The file the error names: Value expanded with Ext.
    static QString Missing(const QString &Value, const QString &Ext);
    [[noreturn]] void Raise(const QString &Section, const QString &Text) const;
    void CopyIntoStaging(const QString &Section, const QString &File, const QString &Failure) const;

    TFBEdit &editor_;
    TLanguageSource *lngSource_;
    TProgressWindow *window_ = nullptr;
    QString fileName_;
    QString tempArchive_;
    QByteArray comment_;
    int printDpi_ = 300;
    qint64 zipTotal_ = 0;
    qint64 zipDone_ = 0;
    QString staging_;
    TZuMemIniFile *index_ = nullptr;
    // While Stage runs: the print files being made, and the number of the
    // section being staged.
    TOrderPrintFiles *printFiles_ = nullptr;
    qsizetype printOrder_ = 0;
};

// Packs the open project into the order archive FileName with Comment (the
// scrambled order description); true when it was built and put in place.
bool CreateOrderArchive(TFBEdit &Editor, const QString &FileName, const QByteArray &Comment);
