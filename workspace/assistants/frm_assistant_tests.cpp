// The start assistant on the demo edition: what it hands the main window for
// a book and a calendar (and that the main window makes a project of it),
// its fixed product table against the edition's libraries and texts, the
// lay-flat notice from the price list, and the start page's answers.

#include "workspace/assistants/frm_assistant.h"

#include "core/formats/archive_inspection.h"
#include "platform/zip/zip_archive.h"
#include "controls/library/zu_lib_browser.h"
#include "core/i18n/language_source.h"
#include "document/elements/clipart_object.h"
#include "document/elements/object_kinds.h"
#include "graphics/script/zu_svg.h"
#include "ui_frm_assistant.h"
#include "workspace/assistants/assistant_data.h"
#include "workspace/main/main_entries.h"
#include "workspace/tests/main_window_fixture.h"
#include "orders/tests/demo_lab.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

class StartAssistantTest : public wtest::MainWindowTest {
protected:
    // Runs the assistant in Mode; Drive works the form while it is open.
    int Run(int Mode, TZuNewData &Data, const std::function<void(TfrmAssistant &)> &Drive) {
        // One watcher for the test: each run's form goes to that run's Drive.
        if (!drive_)
            WhenModal([this](QWidget *w) {
                if (auto *form = qobject_cast<TfrmAssistant *>(w)) {
                    drive_(*form);
                    // A failed step never leaves the test waiting.
                    if (form->isVisible())
                        form->reject();
                } else if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
            });
        drive_ = Drive;
        return ShowStartAssistant(Data, Mode);
    }
    std::function<void(TfrmAssistant &)> drive_;
    static void Choose(QComboBox *Box, int Index) {
        Box->setCurrentIndex(Index);
        emit Box->activated(Index);
    }
};

TEST_F(StartAssistantTest, BookRequestMakesTheDemoBook) {
    TZuNewData data;
    data.Options = QStringLiteral("untouched");
    QString formatTitle;
    const int result = Run(1, data, [&formatTitle](TfrmAssistant &f) {
        Ui::TfrmAssistant &ui = f.Form();
        EXPECT_EQ(ui.Notebook->currentIndex(), 1);
        EXPECT_FALSE(ui.btOK->isEnabled()) << "no product chosen yet";
        Choose(ui.cbProduct, 0);
        EXPECT_FALSE(ui.labProductDescription->text().isEmpty());
        EXPECT_FALSE(ui.imgProduct->pixmap().isNull()) << "the product picture";
        ui.btOK->click();
        EXPECT_EQ(ui.Notebook->currentIndex(), 2);
        // Only the formats the edition carries.
        EXPECT_EQ(ui.cbFormat->count(), 1);
        EXPECT_EQ(ui.cbFormat->currentIndex(), 0);
        EXPECT_EQ(ui.btOK->text(), QStringLiteral("Create"));
        formatTitle = ui.cbFormat->currentText();
        ui.btOK->click();
    });
    ASSERT_EQ(result, arNewProject);
    EXPECT_EQ(data.ProductCode, QStringLiteral("00"));
    EXPECT_EQ(data.Format, 6);
    EXPECT_EQ(data.FormatStr, formatTitle);
    EXPECT_EQ(data.Style, QStringLiteral("default"));
    // The book's request carries no calendar options; the rest of the record
    // is as it came.
    EXPECT_EQ(data.Options, QStringLiteral("untouched"));
    // The lay-flat limit of the format from the price list.
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_TRUE(dialogs_.shown[0].contains(QLatin1String("60"))) << dialogs_.shown[0].toStdString();

    ASSERT_TRUE(M().NewProject(data));
    EXPECT_FALSE(E().NoProject);
    EXPECT_GT(E().Spreads.size(), 1u);
    // The format's library gave the book its size.
    EXPECT_GT(E().BookFormat.Parts[spMiddle].Width, 0);
}

TEST_F(StartAssistantTest, CalendarRequestCarriesItsOptions) {
    TZuNewData data;
    QStringList dateTables;
    const auto dateEdit = MainEntries().ShowDateEdit;
    const auto restore = qScopeGuard([&dateEdit] { MainEntries().ShowDateEdit = dateEdit; });
    MainEntries().ShowDateEdit = [&dateTables](const QString &FileName) {
        dateTables << FileName;
        return false;
    };
    const int result = Run(1, data, [&dateTables](TfrmAssistant &f) {
        Ui::TfrmAssistant &ui = f.Form();
        Choose(ui.cbProduct, 1);
        ui.btOK->click();
        EXPECT_EQ(ui.cbFormat->count(), 1);
        EXPECT_EQ(ui.btOK->text(), QStringLiteral("Next >"));
        ui.btOK->click();
        EXPECT_EQ(ui.Notebook->currentIndex(), 3);
        EXPECT_EQ(ui.cbCalMonth->count(), 12);
        EXPECT_EQ(ui.cbCalMonth->currentIndex(), 8);
        EXPECT_EQ(ui.cbCalYear->count(), 11);
        EXPECT_EQ(ui.cbCalYear->currentText(), QString::number(QDate::currentDate().year()));
        EXPECT_EQ(ui.cbCalLanguage->count(), 18);
        EXPECT_EQ(ui.cbCalLanguage->currentData().toInt(), 0x409) << "the interface language";
        EXPECT_FALSE(ui.chkbCalDates->isHidden()) << "the first calendar format has dates";
        // The user's own table, which the new calendar copies.
        ASSERT_TRUE(ui.btCalDatesEdit->isEnabled());
        ui.btCalDatesEdit->click();
        EXPECT_EQ(dateTables, QStringList{QString()});
        ui.cbCalLanguage->setCurrentIndex(ui.cbCalLanguage->findData(0x40D));
        ui.cbCalYear->setCurrentIndex(2);
        ui.cbCalMonth->setCurrentIndex(0);
        ui.chkbCalDates->setChecked(true);
        // Back and forward again keeps the choices of the format page.
        ui.btNextPrev->click();
        EXPECT_EQ(ui.Notebook->currentIndex(), 2);
        ui.btOK->click();
        ui.cbCalLanguage->setCurrentIndex(ui.cbCalLanguage->findData(0x40D));
        ui.cbCalYear->setCurrentIndex(2);
        ui.cbCalMonth->setCurrentIndex(0);
        ui.chkbCalDates->setChecked(true);
        ui.btOK->click();
    });
    ASSERT_EQ(result, arNewProject);
    EXPECT_EQ(data.ProductCode, QStringLiteral("03"));
    EXPECT_EQ(data.Format, 240);
    EXPECT_TRUE(data.UseDates);
    EXPECT_EQ(data.Options, QStringLiteral("cal_year=%1|cal_month=0|cal_language=40D|$cal_style=")
                                .arg(QDate::currentDate().year() + 2));
    EXPECT_TRUE(dialogs_.shown.isEmpty()) << "calendars have no lay-flat notice";
    ASSERT_TRUE(M().NewProject(data));
    EXPECT_FALSE(E().NoProject);
}

// The calendar page shows the demo calendar drawn by its script; a style
// chosen from the browser restyles the picture and travels as $cal_style,
// and the new calendar is drawn in it.
TEST_F(StartAssistantTest, CalendarStyleFromTheLibrary) {
    const QString sunsetBand = QStringLiteral("#e76f51");
    TZuNewData data;
    QStringList listed;
    const int result = Run(1, data, [&](TfrmAssistant &f) {
        Ui::TfrmAssistant &ui = f.Form();
        Choose(ui.cbProduct, 1);
        ui.btOK->click();
        ui.btOK->click();
        ASSERT_EQ(ui.Notebook->currentIndex(), 3);
        ASSERT_NE(f.StyleClipart(), nullptr) << "the calendar script drew the style picture";
        const QImage before = ui.sbtCalStyle->icon().pixmap(ui.sbtCalStyle->iconSize()).toImage();
        EXPECT_FALSE(before.isNull());
        EXPECT_LE(before.width(), 238);
        EXPECT_LE(before.height(), 80);
        EXPECT_EQ(ui.sbtCalStyle->size(), ui.sbtCalStyle->iconSize() + QSize(8, 8));
        QTimer::singleShot(0, [&listed] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *browser = qobject_cast<TZuLibBrowser *>(w); browser && browser->isVisible()) {
                    for (int i = 0; i < browser->ItemCount(); ++i) {
                        listed << browser->Item(i)->Name;
                        EXPECT_EQ(browser->Item(i)->Thumbnail.height(), 48) << i;
                    }
                    browser->ELVItemClick(int(listed.indexOf(QStringLiteral("sunset"))));
                }
        });
        ui.sbtCalStyle->click();
        EXPECT_TRUE(f.CalendarStyle().contains(sunsetBand));
        EXPECT_NE(ui.sbtCalStyle->icon().pixmap(ui.sbtCalStyle->iconSize()).toImage(), before);
        ui.btOK->click();
    });
    ASSERT_EQ(result, arNewProject);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("harbour"), QStringLiteral("sunset"), QStringLiteral("forest")}));
    EXPECT_TRUE(data.Options.contains(QStringLiteral("|$cal_style=.paper{"))) << data.Options.toStdString();
    EXPECT_TRUE(data.Options.contains(sunsetBand));
    ASSERT_TRUE(M().NewProject(data));
    E().Navigate(1);
    auto *calendar = dynamic_cast<TFBCalendariumObject *>(E().ObjectAdd(
        otCalendarium, ExpandPath(QStringLiteral("{styledir}/calendar.clp")), -10000, -10000, 146, 103, 0, 0));
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->Clipart->GetStyleSheetsText().contains(sunsetBand));
}

TEST_F(StartAssistantTest, StartPageAnswers) {
    const QString last = Path(QStringLiteral("Last.vbk"));
    const struct {
        const char *button;
        bool lastExists;
        int result;
    } cases[] = {
        {"sbtOpen", false, arOpenDialog},
        {"sbtOpenOld", true, arOpenLast},
        {"sbtOpenOld", false, arCancelled}, // disabled: the click does nothing
        {"btCancel", true, arCancelled},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        QFile::remove(last);
        if (c.lastExists)
            vtest::WriteFileBytes(last, "x");
        UserIniWriteValue(QStringLiteral("common"), QStringLiteral("lastproject"), last, false);
        TZuNewData data;
        data.FileName = QStringLiteral("kept");
        const int result = Run(0, data, [&c](TfrmAssistant &f) {
            EXPECT_EQ(f.Form().Notebook->currentIndex(), 0);
            EXPECT_EQ(f.Form().sbtOpenOld->isEnabled(), c.lastExists);
            f.findChild<QPushButton *>(QLatin1String(c.button))->click();
            if (f.isVisible())
                f.reject();
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(data.FileName, QStringLiteral("kept")) << "only new projects and templates fill the request";
    }
}

TEST_F(StartAssistantTest, TemplateModeStartsOnTheTemplatePage) {
    TZuNewData data;
    Run(2, data, [](TfrmAssistant &f) {
        EXPECT_EQ(f.Form().Notebook->currentIndex(), 4);
        EXPECT_TRUE(f.Form().btNextPrev->isHidden());
        EXPECT_FALSE(f.Form().btOK->isEnabled()) << "no package chosen";
        f.reject();
    });
}

// The table's products and formats against the edition: every format the
// language files offer (in both languages alike, no more than the table
// holds) is a format of the edition's libraries, with its style and
// pictures; a format without them would open a blank project. The other
// list texts have one entry per product or language.
TEST_F(StartAssistantTest, ProductTableMatchesTheEdition) {
    const QList<TAssistantProduct> &products = AssistantProducts();
    ASSERT_EQ(products.size(), 2);
    EXPECT_TRUE(QFileInfo(AssistantPicture(-1, -1)).isFile());
    const QString custom = ExpandPath(QStringLiteral("{customlng}"));
    const auto list = [&](const char *language, const QString &key) {
        return GetLngTextW(custom, QLatin1String(language), QStringLiteral("FRMASSISTANT"), key).split(u';');
    };
    for (int p = 0; p < products.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(QFileInfo(AssistantPicture(p, -1)).isFile());
        EXPECT_EQ(products[p].FormatPages.size(), products[p].Formats.size());
        const QString formats = QStringLiteral("TxtFormat") + QString::number(p);
        const QString descriptions = QStringLiteral("TxtFormatDescription") + QString::number(p);
        const qsizetype offered = list("ENGLISH", formats).size();
        EXPECT_LE(offered, products[p].Formats.size());
        for (const char *language : {"ENGLISH", "HEBREW"}) {
            EXPECT_EQ(list(language, formats).size(), offered) << language;
            EXPECT_EQ(list(language, descriptions).size(), offered) << language;
        }
        for (int f = 0; f < offered && f < products[p].Formats.size(); ++f) {
            const QString folder = ExpandPath(QStringLiteral("{libroot}/")) + products[p].Id + QLatin1Char('/') +
                                   QString::number(products[p].Formats[f]);
            SCOPED_TRACE(folder.toStdString());
            EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/format.data")).isFile());
            EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/style/default.data")).isFile());
            EXPECT_TRUE(QFileInfo(AssistantPicture(p, f)).isFile());
        }
    }
    for (const char *language : {"ENGLISH", "HEBREW"}) {
        SCOPED_TRACE(language);
        EXPECT_EQ(list(language, QStringLiteral("TxtProduct")).size(), 2);
        EXPECT_EQ(list(language, QStringLiteral("TxtProductDescription")).size(), 2);
        EXPECT_EQ(list(language, QStringLiteral("TxtMonths")).size(), 12);
        EXPECT_EQ(list(language, QStringLiteral("TxtLanguage")).size(), CalendarLocaleIds().size());
    }
}

// The lay-flat notice: the price list in the project's data folder wins,
// then the user's, then the installation's; nolayflat=1, a format the list
// gives no limit and a list that cannot be read show nothing.
TEST_F(StartAssistantTest, LayflatNoticeFromThePriceList) {
    EXPECT_EQ(MaxLayflatNotice(6), std::optional<QString>(QStringLiteral("60"))) << "the edition's list";
    EXPECT_EQ(MaxLayflatNotice(0), std::nullopt) << "nolayflat=1";
    EXPECT_EQ(MaxLayflatNotice(27), std::nullopt) << "no section";
    const QString user = ExpandPath(QStringLiteral("{_data}/prices00.dat"));
    vtest::WriteFileBytes(user, "[unitprice6]\r\nmaxlayflat=20\r\n[unitprice7]\r\nnolayflat=0\r\n"
                                "[unitprice8]\r\nmaxlayflat=\r\n");
    EXPECT_EQ(MaxLayflatNotice(6), std::optional<QString>(QStringLiteral("20")));
    EXPECT_EQ(MaxLayflatNotice(7), std::nullopt) << "a section without a limit";
    EXPECT_EQ(MaxLayflatNotice(8), std::nullopt) << "an empty limit";
    const QString home = ExpandPath(QStringLiteral("{home}/data/prices.dat"));
    QDir().mkpath(QFileInfo(home).absolutePath());
    vtest::WriteFileBytes(home, "CRYP\x01\x02");
    EXPECT_EQ(MaxLayflatNotice(6), std::nullopt) << "a damaged list";
    QFile::remove(home);
    QFile::remove(user);
}

// Template packages in the user's template folder.
class TemplatePackagesTest : public StartAssistantTest {
protected:
    void SetUp() override {
        StartAssistantTest::SetUp();
        RegisterVirtualPath(QStringLiteral("_templates"), Path(QStringLiteral("user/lib/templates")), vpCreate);
        root_ = ExpandPath(QStringLiteral("{_templates}"));
        QDir().mkpath(root_);
    }
    // A package as the lab makes it, with the entries a hostile one adds.
    QString MakePackage(const QString &Name, const QByteArray &Index, bool Thumb, bool Hostile = false) {
        const QString file = root_ + QLatin1Char('/') + Name;
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        const QByteArray password = ProjectArchivePassword();
        zip.AddData(Index, QStringLiteral("project.dat"), password);
        if (Thumb) {
            QImage thumb(40, 30, QImage::Format_RGB32);
            thumb.fill(Qt::red);
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            thumb.save(&buffer, "JPG");
            zip.AddData(jpeg, QStringLiteral("preview/thumb.jpg"), password);
        }
        zip.AddData("[english]\r\ntitle=Summer holiday\r\n[hebrew]\r\ntitle=\xd7\x97\xd7\x95\xd7\xa4\xd7\xa9\r\n",
                    QStringLiteral("preview/localization.data"), password);
        if (Hostile) {
            zip.AddData("x", QStringLiteral("../../escaped.txt"), password);
            zip.AddData("x", QStringLiteral("preview/script.scrp"), password);
        }
        zip.Commit();
        return file;
    }
    static QByteArray Index(const char *Id, const char *Product, int Themes) {
        return QStringLiteral("[template]\r\nid=%1\r\ntitle=Holiday\r\ntag=Sea and sun\r\nthemes=%3\r\nimages=20\r\n"
                              "[common]\r\nproduct=%2\r\nformat=6\r\npages=24\r\n")
            .arg(QLatin1String(Id), QLatin1String(Product))
            .arg(Themes)
            .toUtf8();
    }
    QString root_;
};

// Only the index, the thumbnail and the localisation leave a package, by
// base name, into its cache; a damaged package is left out and named.
TEST_F(TemplatePackagesTest, ListTakesOnlyTheThreeFilesOfEachPackage) {
    const QString holiday = MakePackage(QStringLiteral("holiday.vbk"), Index("holiday", "00", 3), true, true);
    QDir().mkpath(root_ + QStringLiteral("/more"));
    const QString year = MakePackage(QStringLiteral("more/year.vbk"), Index("year", "03", 4), false);
    vtest::WriteFileBytes(root_ + QStringLiteral("/broken.vbk"), "no archive");
    // The calendar is the newer one.
    QFile f(holiday);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);
    f.close();

    QStringList damaged;
    const QList<TTemplateEntry> list = LoadTemplateList(QStringLiteral("english"), &damaged);
    EXPECT_EQ(damaged, QStringList{QStringLiteral("broken.vbk")});
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Id, QStringLiteral("year"));
    EXPECT_TRUE(list[0].Thumb.isNull()) << "no thumbnail in the package";
    const TTemplateEntry &e = list[1];
    EXPECT_EQ(e.Id, QStringLiteral("holiday"));
    EXPECT_EQ(e.Title, QStringLiteral("Summer holiday")) << "the localisation wins";
    EXPECT_EQ(e.Tag, QStringLiteral("Sea and sun"));
    EXPECT_EQ(e.ProductId, QStringLiteral("00"));
    EXPECT_EQ(e.Format, 6);
    EXPECT_EQ(e.Pages, 24);
    EXPECT_EQ(e.Images, 20);
    EXPECT_EQ(e.Themes, 3u);
    EXPECT_EQ(e.Thumb.size(), QSize(40, 30));
    EXPECT_TRUE(e.Deletable);
    const QString cache = TemplateCacheFolder(holiday);
    QStringList files = QDir(cache).entryList(QDir::Files | QDir::NoDotAndDotDot);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("localization.data"), QStringLiteral("project.dat"),
                                  QStringLiteral("thumb.jpg")}));
    EXPECT_TRUE(vtest::ReadFileBytes(cache + QStringLiteral("project.dat")).startsWith("CRYP"));
    for (const char *outside : {"/escaped.txt", "/../escaped.txt", "/../../escaped.txt"})
        EXPECT_FALSE(QFileInfo::exists(cache + QLatin1String(outside))) << outside;
    EXPECT_EQ(LoadTemplateList(QStringLiteral("hebrew"), nullptr).value(1).Title, QStringLiteral("חופש"));
}

// A package chosen on the template pages opens as the template of a new
// project, with the quick assistant's record when the user wants it; the
// filters hide what they do not match.
TEST_F(TemplatePackagesTest, ChosenPackageOpensAsTemplate) {
    const QString holiday = MakePackage(QStringLiteral("holiday.vbk"), Index("holiday", "00", 2), true);
    MakePackage(QStringLiteral("year.vbk"), Index("year", "03", 1), true);
    TZuNewData data;
    const int result = Run(2, data, [&holiday](TfrmAssistant &f) {
        Ui::TfrmAssistant &ui = f.Form();
        ASSERT_EQ(f.Templates().size(), 2);
        // Photo books only (entry 2: after "all" and the separator).
        Choose(ui.cbTemplatesProduct, 2);
        const int book = f.Templates()[0].Id == u"holiday" ? 0 : 1;
        EXPECT_FALSE(ui.VDT->isRowHidden(book));
        EXPECT_TRUE(ui.VDT->isRowHidden(1 - book));
        // The second theme: only the book has bit 1.
        Choose(ui.cbTemplatesProduct, 0);
        Choose(ui.cbTemplatesTheme, 3);
        EXPECT_TRUE(ui.VDT->isRowHidden(1 - book));
        ui.VDT->setCurrentIndex(ui.VDT->model()->index(book, 0));
        EXPECT_TRUE(ui.btOK->isEnabled());
        EXPECT_EQ(f.SelectedTemplate()->Path, holiday);
        ui.btOK->click();
        EXPECT_EQ(ui.Notebook->currentIndex(), 5);
        EXPECT_TRUE(ui.rbDoItYourself->isChecked());
        ui.rbAssistant->setChecked(true);
        ui.btOK->click();
    });
    ASSERT_EQ(result, arOpenTemplate);
    EXPECT_EQ(data.FileName, holiday);
    EXPECT_EQ(data.Action, naAsTemplate);
    EXPECT_TRUE(data.AutoFill);
    EXPECT_EQ(data.AutoFillData.TemplateName, QStringLiteral("Summer holiday"));
    EXPECT_EQ(data.AutoFillData.Description, QStringLiteral("Sea and sun"));
    EXPECT_EQ(data.AutoFillData.TemplatePages, 24);
    EXPECT_EQ(data.AutoFillData.ImageCount, 20);
    EXPECT_EQ(data.AutoFillData.AssistantMode, 1);
    EXPECT_EQ(data.AutoFillData.AssistantOption, 3);
}

// A package row reads from the far side of the thumbnail: title, tag and
// counts start at the left edge of the text in a left-to-right interface
// and end at the right edge in a right-to-left one.
TEST_F(TemplatePackagesTest, RowTextKeepsToTheReadingSide) {
    MakePackage(QStringLiteral("holiday.vbk"), Index("holiday", "00", 2), true);
    TZuNewData data;
    Run(2, data, [](TfrmAssistant &f) {
        Ui::TfrmAssistant &ui = f.Form();
        ASSERT_EQ(f.Templates().size(), 1);
        const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(direction);
            // As the program runs in a right-to-left language.
            QGuiApplication::setLayoutDirection(direction);
            ui.VDT->setLayoutDirection(direction);
            ui.VDT->clearSelection();
            const QRect row = ui.VDT->visualRect(ui.VDT->model()->index(0, 0));
            ASSERT_GT(row.width(), 300);
            const QImage shot = ui.VDT->viewport()->grab(row).toImage();
            // The text's ink, outside the thumbnail's 84-pixel column.
            const bool rtl = direction == Qt::RightToLeft;
            const int from = rtl ? 84 : 0, to = rtl ? shot.width() : shot.width() - 84;
            int left = shot.width(), right = -1;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = from; x < to; ++x)
                    if (qGray(shot.pixel(x, y)) < 100) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_GE(right, 0) << "no text drawn";
            if (rtl)
                EXPECT_GT(right, shot.width() - 4 - 12) << "the text ends at the right";
            else
                EXPECT_LT(left, 4 + 12) << "the text starts at the left";
        }
    });
}

// Delete takes only a regular file inside the template folder; a download
// link's name lands there by its base name, with the project extension.
TEST_F(TemplatePackagesTest, DeleteAndDownloadStayInTheTemplateFolder) {
    const QString inside = MakePackage(QStringLiteral("a.vbk"), Index("a", "00", 0), false);
    const QString outside = Path(QStringLiteral("outside.vbk"));
    vtest::WriteFileBytes(outside, "keep");
    const QString link = root_ + QStringLiteral("/link.vbk");
    ASSERT_TRUE(QFile::link(outside, link));
    EXPECT_FALSE(DeleteTemplatePackage(outside));
    EXPECT_FALSE(DeleteTemplatePackage(link));
    EXPECT_FALSE(DeleteTemplatePackage(root_ + QStringLiteral("/../outside.vbk")));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(DeleteTemplatePackage(inside));
    EXPECT_FALSE(QFileInfo::exists(inside));

    const struct {
        const char *name;
        const char *target; // inside the folder; empty: refused
    } cases[] = {
        {"summer.vbk", "summer.vbk"}, {"../x.vbk", "x.vbk"}, {"..\\..\\x.VBK", "x.VBK"},
        {"/etc/x.vbk", "x.vbk"},      {"x.exe", ""},         {".vbk", ""},
        {"", ""},                     {"..", ""},           {"x.vbk\x01", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = TemplateDownloadTarget(QString::fromLatin1(c.name));
        EXPECT_EQ(target, *c.target ? QDir(root_).filePath(QLatin1String(c.target)) : QString());
    }
}

// The demo lab's download page offers the demo template package; the link
// it gives fetches the package over the configured FTP section into
// {_templates}, where the list shows it with its translated title.
TEST_F(TemplatePackagesTest, TheLabsDownloadPageBringsTheDemoPackage) {
    otest::DemoLab lab;
    OTEST_START_LAB(lab);
    const QString demo = lab.OfferDemoTemplate();
    ASSERT_FALSE(demo.isEmpty()) << "the demo projects are not built";
    TZuMemIniFile *ini = ProductConfig();
    ASSERT_NE(ini, nullptr);
    const QString section = QStringLiteral("ftp_template");
    ini->WriteString(section, QStringLiteral("server"), lab.Host());
    ini->WriteString(section, QStringLiteral("user"), QStringLiteral("lab"));
    ini->WriteString(section, QStringLiteral("password"), lab.Password());
    ini->WriteString(section, QStringLiteral("remotedir"), QStringLiteral("templates"));

    // The page as the browser gets it.
    const vtest::ToolResult page = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import sys,urllib.request;sys.stdout.write(urllib.request.urlopen("
                                              "sys.argv[1]).read().decode())"),
         QStringLiteral("http://127.0.0.1:%1/templatedownload?library=template&language=english").arg(lab.HttpPort())});
    ASSERT_EQ(page.exitCode, 0) << page.err.toStdString();
    const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("href=\"(zuopen:[^\"]+)\"")).match(page.out);
    ASSERT_TRUE(link.hasMatch()) << page.out.toStdString();
    EXPECT_EQ(link.captured(1), QStringLiteral("zuopen:summer.vbk"));

    TfrmAssistant form(2);
    ASSERT_TRUE(form.DownloadLink(link.captured(1)));
    const QString fetched = root_ + QStringLiteral("/summer.vbk");
    QFile a(demo), b(fetched);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(a.readAll(), QCryptographicHash::Sha256),
              QCryptographicHash::hash(b.readAll(), QCryptographicHash::Sha256));
    EXPECT_FALSE(QFileInfo::exists(fetched + QStringLiteral(".part")));
    EXPECT_TRUE(lab.Log().contains(QStringLiteral("RETR templates/summer.vbk")) ||
                lab.Log().contains(QStringLiteral("RETR summer.vbk")))
        << lab.Log().join(u'\n').toStdString();

    form.LoadTemplates();
    ASSERT_EQ(form.Templates().size(), 1);
    const TTemplateEntry &entry = form.Templates().front();
    EXPECT_EQ(entry.Id, QStringLiteral("summer"));
    EXPECT_EQ(entry.Title, QStringLiteral("Summer"));
    EXPECT_EQ(entry.Tag, QStringLiteral("Harbour, beach and hills"));
    EXPECT_GT(entry.Images, 0);
    EXPECT_GT(entry.Pages, 0);
    EXPECT_FALSE(entry.Thumb.isNull());
    EXPECT_TRUE(entry.Deletable);

    // A link to a package the lab does not have fails, says so and leaves nothing.
    dialogs_.shown.clear();
    EXPECT_FALSE(form.DownloadLink(QStringLiteral("zuopen:winter.vbk")));
    EXPECT_FALSE(dialogs_.shown.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root_ + QStringLiteral("/winter.vbk")));
    EXPECT_FALSE(QFileInfo::exists(root_ + QStringLiteral("/winter.vbk.part")));
}

TEST(AssistantData, CalendarOptionsAndLocaleIds) {
    EXPECT_EQ(LocaleIdText(0x40D), QStringLiteral("40D"));
    EXPECT_EQ(LocaleIdText(0x816), QStringLiteral("816"));
    EXPECT_EQ(CalendarOptions(QStringLiteral("2027"), 8, 0x40D, QStringLiteral("x")),
              QStringLiteral("cal_year=2027|cal_month=8|cal_language=40D|$cal_style=x"));
    EXPECT_EQ(CalendarLocaleIds().size(), 18);
    EXPECT_EQ(CalendarLocaleIds().indexOf(0x40D), 15);
}

} // namespace
