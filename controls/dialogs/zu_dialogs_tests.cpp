// The file dialogs with their panels, run modally with the demo edition's
// language files.
#include "controls/dialogs/preview_area.h"
#include "controls/dialogs/project_info.h"
#include "controls/dialogs/zu_dialogs.h"
#include "controls/i18n/form_language.h"
#include "controls/tests/widget_events.h"
#include "core/environment/placeholders.h"
#include "core/formats/archive_inspection.h"
#include "core/formats/pc1.h"
#include "core/i18n/language_file.h"
#include "core/i18n/language_source.h"
#include "core/util/geometry.h"
#include "core/util/ini_engine.h"
#include "core/util/secrets.h"
#include "platform/codecs/bmp_codec.h"
#include "platform/zip/zip_archive.h"
#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"

#include "ui_zudlg_imageopen.h"
#include "ui_zudlg_open.h"
#include "ui_zudlg_save.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QPushButton>
#include <QLabel>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ctest;

namespace {

// MakeProject paints page i with entry i % 3. A three-page project therefore shows a different
// colour on each page, and PreviewCentre can tell which thumbnail is on screen.
const QColor kPageColours[] = {QColor(200, 30, 30), QColor(30, 160, 40), QColor(20, 40, 190)};

// Each test starts in English with the demo edition's language files copied into its temporary
// folder. TearDown undoes every language setting that UseLanguage makes, so no later test inherits
// them.
class FileDialogTest : public vtest::TempDirTest {
protected:
    // Tests that need another language call UseLanguage again after this.
    void SetUp() override { UseLanguage(QStringLiteral("english")); }
    void TearDown() override {
        // The copied file is removed while DefaultLanguageFileName() still returns its path; the
        // name is cleared on the next line.
        QFile::remove(DefaultLanguageFileName());
        SetDefaultLanguageFileName({});
        SetLanguageIniFile({});
        // Registering customlng with an empty path drops the demo edition's custom language file.
        RegisterVirtualPath(QStringLiteral("customlng"), QString(), 0);
        // The caches are cleared after the settings are reset, so no later test reads texts that
        // were loaded here.
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
        SetLanguageApplier(nullptr);
        UseQtTranslation(QStringLiteral("english")); // Qt's own texts as the other tests expect them
    }
    // The caches are cleared first so the chosen language is read fresh. The edition's language
    // file is copied in, user.ini records the language, and the demo edition's file is registered
    // under customlng. An ASSERT failing here returns only from this helper.
    void UseLanguage(const QString &language) {
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
        InstallWidgetLanguageSupport();
        SetDefaultLanguageFileName(Path(QStringLiteral("volumbra.lng")));
        // Any earlier copy is removed because QFile::copy does not overwrite an existing target.
        QFile::remove(DefaultLanguageFileName());
        ASSERT_TRUE(QFile::copy(vtest::SourcePath("edition/program/volumbra.lng"), DefaultLanguageFileName()));
        // WriteString only changes the in-memory ini. UpdateFile puts the choice on disk before
        // the file is registered on the next line.
        TZuMemIniFile ini(Path("user.ini"));
        ini.WriteString("common", "language", language);
        ini.UpdateFile();
        SetLanguageIniFile(Path("user.ini"));
        RegisterVirtualPath(QStringLiteral("customlng"), vtest::SourcePath("edition/program/volumbra.VLB-DEMO.lng"), 0);
    }

    // A project archive as the editor writes it: thumbnails, index, comment.
    QString MakeProject(const QString &name, const QString &comment, int pages) {
        QDir().mkpath(Path("projects"));
        const QString file = Path("projects/" + name);
        // Pages are stored as "0.bmp", "1.bmp", and so on, each encrypted with the project archive
        // password, like the entries the editor writes.
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        for (int i = 0; i < pages; ++i) {
            QImage page(60, 40, QImage::Format_RGB32);
            page.fill(kPageColours[i % 3]);
            QByteArray bmp;
            EncodeBmp(page, bmp);
            zip.AddData(bmp, QString("%1.bmp").arg(i), ProjectArchivePassword());
        }
        zip.AddData("[common]\r\nversion=4\r\n", "project.dat", ProjectArchivePassword());
        // The comment is stored PC1-encrypted with the archive key. The dialog must decrypt it to
        // fill its info panel.
        zip.SetComment(Pc1EncryptWide(comment, SecretBytes(TSecret::Pc1ArchiveKey)));
        zip.Commit();
        return file;
    }

    // The panel's labels use CRLF. Converting to LF lets the expected texts be written with \n.
    // The copy leaves the argument unchanged.
    static QString Lines(const QString &text) { return QString(text).replace("\r\n", "\n"); }
    // WaitFor polls done while handling events in 20 ms slices until done is true or ms
    // milliseconds pass. It then calls done() once more, so a condition that became true on the
    // last pass still counts.
    static bool WaitFor(const std::function<bool()> &done, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    // An empty list after a dialog closes shows that the dialog removed its temporary folder.
    static QStringList TessarineFolders() {
        return QDir(QDir::tempPath()).entryList({"tessarine*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // Every thumbnail is one solid colour, so the centre pixel identifies the page. A null picture
    // gives an invalid QColor, which matches no page colour.
    static QColor PreviewCentre(const TZuPreviewArea *area) {
        const QImage &img = area->Picture();
        return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
    }
};

// Each description is paired with its patterns. The ';'-separated patterns are trimmed and joined
// with spaces. A trailing description without patterns ("Broken") is dropped, and empty input
// gives no filters.
TEST(FileDialogs, FilterPairsBecomeNameFilters) {
    EXPECT_EQ(NameFiltersOf("Photo books|*.vbk|Pictures|*.jpg;*.png ;*.bmp|Broken"),
              (QStringList{"Photo books (*.vbk)", "Pictures (*.jpg *.png *.bmp)"}));
    EXPECT_TRUE(NameFiltersOf(QString()).isEmpty());
}

// A real three-page project, a text file, and a .vbk file that only starts like a zip. The steps
// inspect the dialog while Execute runs it modally, and the last step rejects it so that Execute
// returns.
TEST_F(FileDialogTest, OpenDialogShowsTheProjectAndStepsItsThumbnails) {
    // changed is a day count whose fraction .5 gives the 12:00 time checked below. The {x} in the
    // comment must come through unchanged.
    const QString demo = MakeProject("summer.vbk",
                                     "[common]\r\nversion=5\r\nlicenseid=VLB-DEMO\r\nproductstr=Morandel\r\n"
                                     "formatstr=Hardcover 21x28\r\npages=24\r\nchanged=45300.5\r\ncomment=Lake {x}",
                                     3);
    vtest::WriteFileBytes(Path("projects/notes.txt"), "not a project");
    vtest::WriteFileBytes(Path("projects/fake.vbk"), "PK not a zip");
    TZuOpenDialog d;
    // The extension is stored without its leading dot.
    d.SetDefaultExt(".vbk");
    EXPECT_EQ(d.DefaultExt(), QString("vbk"));
    d.SetFilter("Photo books|*.vbk");
    d.SetInitialDir(Path("projects"));
    QString temp, info, none, fake;
    QColor pages[3];
    bool firstPrev = true, firstNext = false, midPrev = false, midNext = false, lastNext = true;
    Later({
        [&] {
            // The folder path is taken while the dialog is open, so its removal can be checked
            // after Execute returns.
            temp = d.TempFolder();
            Ui::ZUDLG_OPEN *ui = d.Ui();
            ASSERT_NE(ui, nullptr);
            EXPECT_EQ(ui->id101->title(), QString("Preview"));
            EXPECT_EQ(Lines(ui->id105->text()), QString("Product:\nFormat:\nPages:\nLast saved:\nComment:"));
            // Before anything is selected there is no page to step back to.
            EXPECT_FALSE(ui->id103->isEnabled());
            // The info text is read in the same step, so it is filled straight away. Thumbnails
            // arrive later, which is why the next step waits.
            d.SelectionChanged(demo);
            info = Lines(ui->id106->text());
        },
        [&] {
            Ui::ZUDLG_OPEN *ui = d.Ui();
            ASSERT_TRUE(WaitFor([&] { return ui->id104->isEnabled(); })); // the 100 ms timer
            // A freshly loaded project starts at its first thumbnail.
            EXPECT_EQ(d.CurrentPage(), 0);
            firstPrev = ui->id103->isEnabled();
            firstNext = ui->id104->isEnabled();
            pages[0] = PreviewCentre(ui->id102);
            // From page 0, Next reaches page 1 where both buttons are enabled. A second Next
            // reaches page 2 and disables Next. Previous then returns to page 1.
            ui->id104->click();
            midPrev = ui->id103->isEnabled();
            midNext = ui->id104->isEnabled();
            pages[1] = PreviewCentre(ui->id102);
            ui->id104->click();
            lastNext = ui->id104->isEnabled();
            pages[2] = PreviewCentre(ui->id102);
            ui->id103->click();
            EXPECT_EQ(d.CurrentPage(), 1);
        },
        [&] {
            // A file that is no project clears every field to "-", disables Next and empties the
            // preview.
            d.SelectionChanged(Path("projects/notes.txt"));
            none = Lines(d.Ui()->id106->text());
            EXPECT_FALSE(d.Ui()->id104->isEnabled());
            EXPECT_TRUE(d.Ui()->id102->Picture().isNull());
            // Starting like a zip is not enough: the file must open as an archive, or it is
            // treated like the text file.
            d.SelectionChanged(Path("projects/fake.vbk"));
            fake = Lines(d.Ui()->id106->text());
            // Selecting a folder resets the panel the same way.
            d.SelectionChanged(Path("projects"));
            EXPECT_EQ(Lines(d.Ui()->id106->text()), none);
        },
        [&] { d.Form()->reject(); },
    });
    // A rejected dialog makes Execute return false.
    EXPECT_FALSE(d.Execute());
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith("tessarine"));
    // The dialog's temporary folder must be gone after Execute returns, and no other folder with
    // its prefix may remain.
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_TRUE(TessarineFolders().isEmpty());

    // The expected time is built with the current locale's short formats, so the test holds in any
    // locale.
    const QString changed = QLocale().toString(QDate(2024, 1, 9), QLocale::ShortFormat) + " " +
                            QLocale().toString(QTime(12, 0), QLocale::ShortFormat);
    // The first line is the language file's name for the product, not the raw productstr. The
    // format line shows formatstr as stored.
    EXPECT_EQ(info, "Photo book 21 x 28 cm, hard cover\nHardcover 21x28\n24\n" + changed + "\nLake {x}");
    EXPECT_EQ(none, QString("-\n-\n-\n-\n-"));
    EXPECT_EQ(fake, none);
    EXPECT_FALSE(firstPrev);
    EXPECT_TRUE(firstNext);
    EXPECT_TRUE(midPrev);
    EXPECT_TRUE(midNext);
    EXPECT_FALSE(lastNext);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pages[i], kPageColours[i]) << i;
}

// The file dialog's own selection reaches the panel.
TEST_F(FileDialogTest, SelectingInTheFileListFillsThePanel) {
    // A one-page project with an empty formatstr. The panel's format line must then be empty, as
    // checked below.
    MakeProject("winter.vbk", "[common]\r\nversion=5\r\nproductstr=Bexamir\r\nformatstr=\r\npages=12", 1);
    TZuOpenDialog d;
    // Given without the dot, unlike the test above.
    d.SetDefaultExt("vbk");
    d.SetInitialDir(Path("projects"));
    QString info;
    QString selected;
    // The signal carries the path the file dialog selected, which shows that its selection reached
    // the panel.
    QObject::connect(&d, &TZuOpenDialog::OnSelectionChange, [&](const QString &p) { selected = p; });
    Later({
        [&] {
            // "listView" is the object name of the list in Qt's own (non-native) file dialog.
            auto *list = d.FileDialog()->findChild<QListView *>("listView");
            ASSERT_NE(list, nullptr);
            // The folder is read on a thread of the file system model.
            ASSERT_TRUE(WaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 0; }));
            // A click on the file in the list.
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                const QModelIndex item = list->model()->index(row, 0, list->rootIndex());
                if (item.data().toString() == "winter.vbk")
                    list->setCurrentIndex(item);
            }
            // This waits without asserting. If the signal never comes, selected stays empty and
            // the checks after Execute fail.
            WaitFor([&] { return !selected.isEmpty(); });
            info = Lines(d.Ui()->id106->text());
        },
        [&] {
            // accept is called by name on the embedded dialog. If the outer form is still visible
            // afterwards, rejecting it keeps Execute from hanging, and the check below then fails.
            QMetaObject::invokeMethod(d.FileDialog(), "accept");
            if (d.Form() && d.Form()->isVisible())
                d.Form()->reject();
        },
    });
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(QFileInfo(selected).fileName(), QString("winter.vbk"));
    // Only product, format and pages are compared. "Calendar" is the language file's name for this
    // product, and the empty formatstr gives an empty second line.
    EXPECT_EQ(info.section('\n', 0, 2), QString("Calendar\n\n12"));
    EXPECT_EQ(QFileInfo(d.FileName()).fileName(), QString("winter.vbk"));
    // Exactly one file was selected.
    EXPECT_EQ(d.Files().size(), 1);
}

// Every file under the test's sandbox (home, temporary folder, ...), for
// telling what a step wrote.
QStringList SandboxFiles() {
    // The root is the parent of the temporary folder, so files written beside it, such as in the
    // home folder, are also found.
    const QDir root(QDir::tempPath() + "/..");
    QStringList files;
    // Hidden and System are included so dotfiles and links, including broken ones, are counted
    // too.
    QDirIterator it(root.absolutePath(), QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // Qt's file dialog keeps its own state there when the first one closes,
    // whichever test that is: not a file the archive wrote.
    while (it.hasNext())
        if (const QString f = root.relativeFilePath(it.next()); !f.endsWith(QLatin1String("/QtProject.conf")))
            files << f;
    // Sorting lets two snapshots be compared with ==, whatever order the iterator used.
    files.sort();
    return files;
}

// Plain 50 x 30 bitmaps made by ImageMagick in Folder: name and colour.
bool MakeBitmaps(const QString &folder, const std::vector<std::pair<QString, QString>> &bitmaps) {
    // This stops at the first bitmap that convert fails to write. The BMP3: prefix asks
    // ImageMagick for a version-3 BMP.
    for (const auto &[name, colour] : bitmaps)
        if (vtest::RunTool("convert", {"-size", "50x30", "xc:" + colour, "BMP3:" + folder + "/" + name}).exitCode != 0)
            return false;
    return true;
}

// Builds an archive with Debian's zip in Work: the archive password as
// Windows-1252 bytes, the comment on standard input for -z, with -y so that
// links are stored as links. Extra entries whose names zip would never
// store ("../0.bmp", "/abs/1.bmp") are written first by Python's zipfile.
vtest::ToolResult ZipArchiveWithDebianZip(const QString &work, const QString &archive,
                                          const QStringList &files, const QStringList &extraNames,
                                          const QStringList &extraSources, const QString &comment) {
    // The password comes in hex and is decoded by Python, so its bytes reach zip unchanged. The
    // extra entries are written first, unencrypted, by zipfile. zip then adds the listed files
    // encrypted to that archive, with the comment read from standard input. Names are joined with
    // '|', so no name may contain one.
    const QString script = QStringLiteral(
        "import subprocess, sys, zipfile\n"
        "pw, archive, files, names, sources = bytes.fromhex(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]\n"
        "if names:\n"
        "    with zipfile.ZipFile(archive, 'w') as z:\n"
        "        for name, source in zip(names.split('|'), sources.split('|')):\n"
        "            z.writestr(zipfile.ZipInfo(name), open(source, 'rb').read())\n"
        "sys.exit(subprocess.run(['zip', '-q', '-y', '-P', pw, '-z', archive] + files.split('|'),\n"
        "                        input=sys.stdin.buffer.read()).returncode)\n");
    // Running in work stores "0.bmp" and similar names without a folder. The comment is encrypted
    // exactly as MakeProject does it. The timeout is 60000 ms.
    return vtest::RunTool("python3",
                          {"-c", script, QString::fromLatin1(ProjectArchivePassword().toHex()), archive,
                           files.join('|'), extraNames.join('|'), extraSources.join('|')},
                          Pc1EncryptWide(comment, SecretBytes(TSecret::Pc1ArchiveKey)) + "\n", 60000, work);
}

// Archives made in the folder Work with Debian's zip, ImageMagick and Python.
class DebianZipTest : public FileDialogTest {
protected:
    // All three tools are checked before the base SetUp copies the language files.
    void SetUp() override {
        VTEST_REQUIRE_TOOL("zip");
        VTEST_REQUIRE_TOOL("convert");
        VTEST_REQUIRE_TOOL("python3");
        FileDialogTest::SetUp();
        QDir().mkpath(work);
        QDir().mkpath(Path("projects"));
    }
    const QString work = Path("zipwork");
};

// Archives made by Debian's zip with ImageMagick's bitmaps: a version-2
// comment shows the same product and format as a version-5 one, and the
// day number as Python's datetime reads it.
TEST_F(DebianZipTest, ArchivesInBothCommentLayouts) {
    ASSERT_TRUE(MakeBitmaps(work, {{"0.bmp", "red"}, {"1.bmp", "blue"}}));
    // Python's datetime converts the day count from its 1899-12-30 start on its own, giving a
    // reference for the dialog's conversion. The fraction .25 is a quarter day.
    const auto py = vtest::RunTool("python3", {"-c", "import datetime; t = datetime.datetime(1899, 12, 30) + "
                                                     "datetime.timedelta(days=45000.25); print(t.isoformat())"});
    const QDateTime when = QDateTime::fromString(QString::fromUtf8(py.out.trimmed()), Qt::ISODate);
    ASSERT_TRUE(when.isValid());
    const QString changed = QLocale().toString(when.date(), QLocale::ShortFormat) + " " +
                            QLocale().toString(when.time(), QLocale::ShortFormat);

    // The version-2 layout uses the keys product and format_details and a decimal comma. The
    // version-5 layout uses productstr and formatstr and a decimal point. Both must produce the
    // same panel text.
    const struct {
        const char *name, *comment;
    } cases[] = {
        {"old.vbk", "[common]\r\nversion=2\r\nproduct=Morandel\r\nformat_details=Softcover 15x21\r\n"
                    "pages=20\r\nchanged=45000,25\r\ncomment=Grandma"},
        {"new.vbk", "[common]\r\nversion=5\r\nlicenseid=VLB-DEMO\r\nproductstr=Morandel\r\n"
                    "formatstr=Softcover 15x21\r\npages=20\r\nchanged=45000.25\r\ncomment=Grandma"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = Path(QStringLiteral("projects/") + c.name);
        const auto made = ZipArchiveWithDebianZip(work, archive, {"0.bmp", "1.bmp"}, {}, {}, c.comment);
        ASSERT_EQ(made.exitCode, 0) << made.err.constData();

        TZuOpenDialog d;
        // The extension is given in upper case here.
        d.SetDefaultExt("VBK");
        QString info;
        QColor first, second;
        Later({
            [&] { d.SelectionChanged(archive); },
            [&] {
                ASSERT_TRUE(WaitFor([&] { return d.Ui()->id104->isEnabled(); }));
                info = Lines(d.Ui()->id106->text());
                first = PreviewCentre(d.Ui()->id102);
                d.Ui()->id104->click();
                second = PreviewCentre(d.Ui()->id102);
                EXPECT_FALSE(d.Ui()->id104->isEnabled());
            },
            [&] { Key(d.Form(), Qt::Key_Escape, "\x1b"); },
        });
        EXPECT_FALSE(d.Execute());
        EXPECT_EQ(info, "Photo book 15 x 21 cm, soft cover\nSoftcover 15x21\n20\n" + changed + "\nGrandma");
        // MakeBitmaps made 0.bmp red and 1.bmp blue, so page order follows the entry names.
        EXPECT_EQ(first, QColor(Qt::red));
        EXPECT_EQ(second, QColor(Qt::blue));
        EXPECT_TRUE(TessarineFolders().isEmpty());
    }
}

// A hostile archive: names that climb out of the folder or are absolute,
// and a link stored by zip -y. The thumbnails land in the dialog's own
// folder under their base names, the link is left out, nothing is written
// anywhere else, and the folder is gone once the dialog closes.
TEST_F(DebianZipTest, HostileArchiveWritesOnlyIntoItsTemporaryFolder) {
    ASSERT_TRUE(MakeBitmaps(work, {{"red.bmp", "red"}, {"blue.bmp", "blue"}}));
    // The link points two folders above work. zip -y stores it as a link, not as the file it
    // points to.
    ASSERT_TRUE(QFile::link("../../outside.bmp", work + "/2.bmp"));
    const QString archive = Path("projects/hostile.vbk");
    // Python writes "../0.bmp" (red) and "/abs/1.bmp" (blue). zip then adds the link 2.bmp.
    const auto made = ZipArchiveWithDebianZip(work, archive, {"2.bmp"}, {"../0.bmp", "/abs/1.bmp"},
                                              {work + "/red.bmp", work + "/blue.bmp"},
                                              "[common]\r\nversion=5\r\nproductstr=Morandel\r\npages=3");
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    // The listing confirms that the archive really holds the climbing, absolute and link names.
    // Without it, the test could pass on an archive that never held them.
    const auto listed = vtest::RunTool("unzip", {"-Z1", archive});
    EXPECT_EQ(QString::fromUtf8(listed.out).split('\n', Qt::SkipEmptyParts),
              (QStringList{"../0.bmp", "/abs/1.bmp", "2.bmp"}));

    // The snapshot is taken before the dialog creates its temporary folder.
    const QStringList before = SandboxFiles();
    TZuOpenDialog d;
    d.SetDefaultExt("vbk");
    QStringList written, inTemp;
    QString info;
    QColor first, second;
    bool lastNext = true;
    Later({
        [&] { d.SelectionChanged(archive); },
        [&] {
            ASSERT_TRUE(WaitFor([&] { return d.Ui()->id104->isEnabled(); }));
            info = Lines(d.Ui()->id106->text());
            first = PreviewCentre(d.Ui()->id102);
            d.Ui()->id104->click();
            second = PreviewCentre(d.Ui()->id102);
            lastNext = d.Ui()->id104->isEnabled();
            const QDir temp(d.TempFolder());
            // SandboxFiles paths are relative to the parent of the temporary folder. They are made
            // relative to the temporary folder itself so the prefix check below works.
            for (const QString &f : SandboxFiles())
                if (!before.contains(f))
                    written << QDir(QDir::tempPath()).relativeFilePath(QDir(QDir::tempPath() + "/..").filePath(f));
            // Hidden and System entries are listed too, so an extracted link would show up.
            inTemp = temp.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        },
        [&] { d.Form()->reject(); },
    });
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(info.section('\n', 0, 0), QString("Photo book"));
    EXPECT_EQ(first, QColor(Qt::red));
    EXPECT_EQ(second, QColor(Qt::blue));
    EXPECT_FALSE(lastNext); // no page 2: the link is no thumbnail
    EXPECT_EQ(inTemp, (QStringList{"0.bmp", "1.bmp"}));
    ASSERT_EQ(written.size(), 2) << written.join(' ').toStdString();
    for (const QString &w : written)
        EXPECT_TRUE(w.startsWith("tessarine")) << w.toStdString();
    // After the dialog closes, the sandbox must be exactly as before: the folder and both bitmaps
    // removed, and nothing left outside.
    EXPECT_EQ(SandboxFiles(), before);
    EXPECT_TRUE(TessarineFolders().isEmpty());
}

// Values set before Execute appear in the widgets. Edits made while the dialog runs are read back
// even though it was rejected.
TEST_F(FileDialogTest, SaveDialogCarriesCommentAndArchiveChoice) {
    TZuSaveDialog d;
    d.SetComment("first draft");
    d.SetAsArchive(true);
    QString options, label, check, shownComment;
    bool checked = false;
    Later({
        [&] {
            Ui::ZUDLG_SAVE *ui = d.Ui();
            options = ui->id101->title();
            label = ui->id102->text();
            check = ui->id103->text();
            shownComment = ui->id107->toPlainText();
            checked = ui->id103->isChecked();
            EXPECT_FALSE(ui->id103->isHidden());
            ui->id107->setPlainText("second draft");
            ui->id103->setChecked(false);
        },
        [&] { d.Form()->reject(); },
    });
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(options, QString("Options"));
    EXPECT_EQ(label, QString("Comment:"));
    EXPECT_EQ(check, QString("Save as one archive with all pictures inside"));
    EXPECT_EQ(shownComment, QString("first draft"));
    EXPECT_TRUE(checked);
    EXPECT_EQ(d.Comment(), QString("second draft"));
    EXPECT_FALSE(d.AsArchive());

    // The second run hides the archive choice. Clearing the comment box must leave Comment()
    // empty.
    d.SetHideArchive(true);
    bool hidden = false;
    Later({[&] {
        hidden = d.Ui()->id103->isHidden();
        d.Ui()->id107->clear();
        d.Form()->reject();
    }});
    // The result is ignored; only the hidden state and the comment matter here.
    d.Execute();
    EXPECT_TRUE(hidden);
    EXPECT_EQ(d.Comment(), QString());
}

TEST_F(FileDialogTest, ImageDialogShowsSizesAndAPreview) {
    VTEST_REQUIRE_TOOL("convert");
    VTEST_REQUIRE_TOOL("identify");
    const QString png = Path("half.png");
    // Left half blue, right half transparent.
    ASSERT_EQ(vtest::RunTool("convert", {"-size", "300x200", "xc:none", "-fill", "blue", "-draw",
                                         "rectangle 0,0 149,199", png})
                  .exitCode,
              0);
    vtest::WriteFileBytes(Path("broken.png"), "not a picture");
    // Same picture bytes, but a '*' in the name. The panel must stay empty for it.
    vtest::WriteFileBytes(Path("odd*name.png"), vtest::ReadFileBytes(png));
    // identify and stat give the size and byte count independently of the dialog's own reading.
    const auto id = vtest::RunTool("identify", {"-format", "%w x %h", png});
    const auto st = vtest::RunTool("stat", {"-c", "%s", png});

    TZuImageOpenDialog d;
    QString info, unchecked, broken, folder, wild, infoLabel;
    QImage preview;
    QRect area;
    QPoint at;
    bool brokenCleared = false;
    Later({
        [&] {
            Ui::ZUDLG_IMAGEOPEN *ui = d.Ui();
            infoLabel = Lines(ui->id105->text());
            EXPECT_EQ(ui->id103->text(), QString("Show preview"));
            d.SelectionChanged(png);
            info = Lines(ui->id106->text());
            // The preview is off by default, so selecting a picture draws nothing until the check
            // box is clicked.
            unchecked = ui->id102->Picture().isNull() ? "cleared" : "drawn";
            ui->id103->click(); // shows the preview
            preview = ui->id102->Picture();
            at = ui->id102->PictureAt();
            area = ui->id102->Area();
            d.SelectionChanged(Path("broken.png"));
            broken = ui->id106->text();
            brokenCleared = ui->id102->Picture().isNull();
            // Path("") is the test's folder itself, so a folder selection leaves the info empty.
            d.SelectionChanged(Path(""));
            folder = ui->id106->text();
            d.SelectionChanged(Path("odd*name.png"));
            wild = ui->id106->text();
        },
        [&] { d.Form()->reject(); },
    });
    d.Execute();
    EXPECT_EQ(infoLabel, QString("Size:\nFile size:"));
    EXPECT_EQ(info, QString::fromUtf8(id.out) + " pixels\n" + QString::fromUtf8(st.out.trimmed()) + " bytes");
    EXPECT_EQ(unchecked, QString("cleared"));
    ASSERT_FALSE(preview.isNull());
    // The preview is fitted into the area less 2 pixels in each dimension.
    EXPECT_EQ(preview.size(), FitSizeInBox(300, 200, area.width() - 2, area.height() - 2));
    // The picture is centred: it is offset by half the space left over, with integer division.
    EXPECT_EQ(at, QPoint(area.left() + (area.width() - preview.width()) / 2,
                         area.top() + (area.height() - preview.height()) / 2));
    // A quarter of the width lies inside the blue half.
    EXPECT_EQ(preview.pixelColor(preview.width() / 4, preview.height() / 2), QColor(Qt::blue));
    // The transparent half shows the checkerboard of 4-pixel cells.
    QSet<QRgb> cells;
    // The eight samples from x = width/2 + 4 on row 2 lie in the transparent half and span at
    // least two 4-pixel cells. Forcing the alpha byte to 0xFF compares only the colour.
    for (int x = preview.width() / 2 + 4; x < preview.width() / 2 + 12; ++x)
        cells.insert(preview.pixel(x, 2) | 0xFF000000u);
    EXPECT_EQ(cells, (QSet<QRgb>{0xFFFFFFFFu, 0xFFCCCCCCu}));
    EXPECT_TRUE(broken.isEmpty());
    EXPECT_TRUE(brokenCleared);
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_TRUE(wild.isEmpty());
}

// With ofOldStyleDialog the modal widget is a plain QFileDialog without the panel, and no
// temporary folder is made.
TEST_F(FileDialogTest, OldStyleOptionShowsThePlainDialog) {
    TZuOpenDialog d;
    d.SetOptions(ofOldStyleDialog);
    bool plain = false, panel = true;
    Later({[&] {
        QWidget *w = QApplication::activeModalWidget();
        plain = qobject_cast<QFileDialog *>(w) != nullptr;
        panel = w && w->findChild<QWidget *>("ZUDLG_OPEN") != nullptr;
        if (w)
            static_cast<QDialog *>(w)->reject();
    }});
    EXPECT_FALSE(d.Execute());
    EXPECT_TRUE(plain);
    EXPECT_FALSE(panel);
    EXPECT_TRUE(TessarineFolders().isEmpty());
}

// Qt's own widgets inside the dialog (labels, buttons) follow the
// dialog's language, and English again after it.
TEST_F(FileDialogTest, TheEmbeddedFileDialogSpeaksTheDialogsLanguage) {
    // The test depends on Qt's Hebrew translation file and is skipped without it.
    const QString qm = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_he.qm");
    if (!QFile::exists(qm))
        GTEST_SKIP() << "Qt's Hebrew translation is not installed";
    // True when the text has any letter from the Hebrew alphabet block.
    const auto hebrewLetters = [](const QString &text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'\u05D0' && c <= u'\u05EA'; });
    };
    // English runs second to check that Qt's texts switch back after Hebrew.
    for (const char *language : {"hebrew", "english"}) {
        SCOPED_TRACE(language);
        UseLanguage(QLatin1String(language));
        for (const bool plain : {false, true}) {
            TZuOpenDialog d;
            if (plain)
                d.SetOptions(ofOldStyleDialog);
            QStringList texts;
            Later({[&] {
                QWidget *w = QApplication::activeModalWidget();
                // In plain mode the modal widget is the QFileDialog itself. Otherwise the
                // QFileDialog is a child inside the panel's form.
                auto *fd = w ? (qobject_cast<QFileDialog *>(w) ? qobject_cast<QFileDialog *>(w)
                                                               : w->findChild<QFileDialog *>())
                             : nullptr;
                if (fd) {
                    for (const char *name : {"fileNameLabel", "fileTypeLabel", "lookInLabel"})
                        if (auto *label = fd->findChild<QLabel *>(QLatin1String(name)))
                            texts << label->text();
                    for (QPushButton *b : fd->findChildren<QPushButton *>())
                        texts << b->text();
                }
                if (w)
                    static_cast<QDialog *>(w)->reject();
            }});
            d.Execute();
            // At least four texts must be found, so the checks cannot pass on an empty list.
            ASSERT_GE(texts.size(), 4) << plain;
            for (const QString &t : std::as_const(texts))
                EXPECT_EQ(hebrewLetters(t), QLatin1String(language) == QLatin1String("hebrew"))
                    << plain << " " << t.toStdString();
        }
    }
}

// Hebrew switches the form to right to left, so the panel's buttons swap sides.
TEST_F(FileDialogTest, HebrewMirrorsThePanel) {
    UseLanguage(QStringLiteral("hebrew"));
    TZuOpenDialog d;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QString title;
    int previousX = -1, nextX = -1;
    Later({[&] {
        direction = d.Form()->layoutDirection();
        title = d.Ui()->id101->title();
        previousX = d.Ui()->id103->mapTo(d.Form(), QPoint()).x();
        nextX = d.Ui()->id104->mapTo(d.Form(), QPoint()).x();
        d.Form()->reject();
    }});
    d.Execute();
    EXPECT_EQ(direction, Qt::RightToLeft);
    EXPECT_EQ(title, QString::fromUtf8("תצוגה מקדימה"));
    // "Previous" stands on the right; its "<" shows mirrored, pointing there.
    EXPECT_GT(previousX, nextX);
    // Product keys are translated through the edition's custom language file.
    EXPECT_EQ(d.GetCustomString("Morandel"), QString::fromUtf8("ספר תמונות"));
    // A custom string missing from the edition's file comes from the dialog's section.
    EXPECT_EQ(d.GetCustomString("Options"), QString::fromUtf8("אפשרויות"));
    // A key found nowhere comes back as text starting with '$'.
    EXPECT_TRUE(d.GetCustomString("NoSuchKey").startsWith('$'));
}

} // namespace
