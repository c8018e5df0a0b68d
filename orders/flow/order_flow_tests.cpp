// The order flow's steps: the description it writes, the connectivity
// check against the demo lab, the checkout program run on the description
// (stand-ins that confirm, shout, say nothing or crash), the archive's name
// and the comment's limit, and the tip after a failed upload.

#include "orders/flow/order_flow.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/tests/settings_files_test.h"
#include "controls/dialogs/frm_tips.h"
#include "core/formats/archive_inspection.h"
#include "core/formats/pc1.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/ini_engine.h"
#include "core/util/secrets.h"
#include "document/editor/tests/editor_fixture.h"
#include "orders/tests/demo_lab.h"
#include "orders/tests/recording_host.h"
#include "controls/progress/progress_window.h"
#include "tests/support/gui_session.h"
#include "tests/support/modal_watch.h"
#include "tests/support/silent_server.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

using otest::RecordingHost;

class OrderFlow : public vtest::SettingsFilesTest {
protected:
    void SetUp() override {
        ReleaseSettings();
        QDir().mkpath(Path(QStringLiteral("data")));
        vtest::WriteFileBytes(Path(QStringLiteral("data/license.dat")),
                              "[settings]\r\nlicenseid=VLB-DEMO\r\n[upload]\r\napihost=127.0.0.1:9\r\n");
        RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), 0);
        RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_orders"), Path(QStringLiteral("orders")), 0);
        RegisterVirtualPath(QStringLiteral("customlng"),
                            vtest::SourcePath(QStringLiteral("edition/program/volumbra.VLB-DEMO.lng")), 0);
        // The flow's texts in English, as the user settings choose them.
        UseSettingsFiles("[common]\r\ntag=1\r\nlanguage=english\r\n[messages]\r\nnotransfer=1\r\n");
        ASSERT_TRUE(OpenUserSettings());
        SetLanguageIniFile(Path(QStringLiteral("user/volumbra.ini")));
        view.edit->FileName = Path(QStringLiteral("projects/Summer 2010.vbk"));
        view.edit->ProductNumber = 0;
        view.edit->FormatNumber = 210;
        view.edit->FormatTitle = QStringLiteral("Photo book 21 x 21");
        view.edit->TemplateId = QStringLiteral("classic");
        view.AddSpread(0);
        view.AddSpread(1);
    }
    void TearDown() override {
        SettingsFilesTest::TearDown();
        SetLanguageIniFile({});
    }

    // {data}/checkout as a shell script with Body.
    void Checkout(const QByteArray &body) {
        const QString file = Path(QStringLiteral("data/checkout"));
        vtest::WriteFileBytes(file, "#!/bin/sh\n" + body);
        ::chmod(QFile::encodeName(file).constData(), 0755);
    }
    QStringList WorkFiles() const { return QDir(Path(QStringLiteral("wtmp"))).entryList(QDir::Files); }

    etest::EditorView view;
    RecordingHost host;
};

// Every line ends in CR LF; configparser reads the keys in the table's
// order; a value cannot add a line of its own.
TEST_F(OrderFlow, TheDescriptionKeepsItsKeysInOrderOnePerLine) {
    view.edit->FileName = Path(QStringLiteral("Summer\r\nstatus=ok.vbk"));
    view.edit->FormatTitle = QStringLiteral("\u05e1\u05e4\u05e8 21\nstatus=ok");
    view.edit->TemplateId = QStringLiteral("classic|price=0");
    const QByteArray d = OrderDescription(*view.edit);
    EXPECT_EQ(d.count('\n'), d.count("\r\n"));
    EXPECT_FALSE(d.contains('\0'));
    EXPECT_FALSE(d.contains("\nstatus=")) << d.constData();
    EXPECT_TRUE(d.startsWith("[order]\r\nversion=3\r\norderid=\r\nlicenseid=VLB-DEMO\r\nproductid=00\r\n"));
    EXPECT_TRUE(d.contains("\r\nformatoptions=templateid=classicprice=0|varnishing=|imageenhance=|englishbinding=\r\n"));
    EXPECT_TRUE(d.contains("\r\nformat=210\r\nformatstr=\xD7\xA1\xD7\xA4\xD7\xA8 21 status=ok\r\n"));
    EXPECT_TRUE(d.endsWith("\r\nordervalue=\r\ncurrency=ILS\r\n"));

    const QString file = Path(QStringLiteral("description.ini"));
    vtest::WriteFileBytes(file, d);
    VTEST_REQUIRE_TOOL("python3");
    const vtest::ToolResult py = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import configparser,sys\n"
                                              "c=configparser.ConfigParser(interpolation=None)\n"
                                              "c.read(sys.argv[1],encoding='utf-8')\n"
                                              "o=c['order']\n"
                                              "print(' '.join(o))\n"
                                              "print(o['original_filename'],o['pages'],o['created'][:2],sep='|')"),
         file});
    ASSERT_EQ(py.exitCode, 0) << py.err.constData();
    const QStringList lines = QString::fromUtf8(py.out).split(u'\n');
    EXPECT_EQ(lines.value(0),
              QStringLiteral("version orderid licenseid productid filename filesize original_filename transferip "
                             "transfertime created createdwith sysinfo_version title company companyid lastname "
                             "firstname address zipcode city country email phone mobile del_options del_title "
                             "del_company del_lastname del_firstname del_address del_zipcode del_city del_country "
                             "message payment cc_type cc_owner cc_validation cc_number cc_expireyear cc_expiremonth "
                             "paymentoptions format formatstr formatoptions pages cover quantity coupon coupon2 "
                             "price shipping bonus discount ordervalue currency"));
    EXPECT_EQ(lines.value(1), QStringLiteral("Summer  status=ok.vbk|%1|20").arg(view.edit->GetPageCount()));
}

// No lab: the message, and neither a description nor a checkout.
TEST_F(OrderFlow, WithoutTheLabNothingElseHappens) {
    Checkout("touch \"$(dirname \"$0\")/started\"\n");
    for (const QByteArray &host : {QByteArray("127.0.0.1:9"), QByteArray()}) {
        ProductConfig()->WriteString(QStringLiteral("upload"), QStringLiteral("apihost"), QString::fromLatin1(host));
        this->host.shown.clear();
        TfrmOrder form(*view.edit, nullptr);
        EXPECT_FALSE(form.Execute());
        ASSERT_EQ(this->host.shown, std::vector<int>{mtError});
        EXPECT_EQ(this->host.texts.last(), form.Text(QStringLiteral("MsgNoInternetConnection")));
        EXPECT_FALSE(this->host.texts.last().startsWith(QLatin1String("$ERROR")));
    }
    EXPECT_TRUE(WorkFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("data/started"))));

    otest::DemoLab lab;
    OTEST_START_LAB(lab);
    ProductConfig()->WriteString(QStringLiteral("upload"), QStringLiteral("apihost"),
                                 QStringLiteral("127.0.0.1:%1").arg(lab.HttpPort()));
    host.shown.clear();
    TfrmOrder form(*view.edit, nullptr);
    EXPECT_TRUE(form.CheckConnection());
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(lab.Log().contains(QStringLiteral("PING")));
}

// A lab that takes the connection and never answers: Esc in the wait
// window ends the flow at once and without a word; no checkout starts.
TEST_F(OrderFlow, CancelOfTheWaitForASilentLabEndsTheFlowQuietly) {
    Checkout("touch \"$(dirname \"$0\")/started\"\n");
    vtest::SilentServer lab;
    ASSERT_TRUE(lab.IsListening());
    ProductConfig()->WriteString(QStringLiteral("upload"), QStringLiteral("apihost"), lab.Host());
    InstallProgressWindowHost();
    const auto noHost = qScopeGuard([] { SetProgressWindowHost(nullptr); });
    bool ok = true;
    const qint64 took = vtest::EscapeWhenShown(vtest::ModalWatch::Of<TProgressWindow>(), [&] {
        TfrmOrder form(*view.edit, nullptr);
        ok = form.Execute();
    });
    EXPECT_FALSE(ok);
    ASSERT_GE(took, 0);
    EXPECT_LE(took, vtest::ScaledWaitMs(1000));
    EXPECT_TRUE(host.shown.empty()) << host.texts.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("data/started"))));
    EXPECT_TRUE(WorkFiles().isEmpty());
}

// Stand-in checkouts: only "status=ok" confirms; the description reaches
// them as the one argument, owner-only, and is gone afterwards; the main
// window takes no input meanwhile and is enabled again; the checkout is told
// the program's language.
TEST_F(OrderFlow, OnlyACheckoutThatWritesStatusOkConfirms) {
    const QString language = CurrentLanguage();
    SetCurrentLanguage(QStringLiteral("hebrew"));
    const auto restore = qScopeGuard([&language] { SetCurrentLanguage(language); });
    const struct {
        const char *name;
        QByteArray script; // empty: no checkout program at all
        bool ok;
    } cases[] = {
        {"ok", "printf 'status=ok\\r\\n' >> \"$1\"\n", true},
        {"upper case", "printf 'status=OK\\r\\n' >> \"$1\"\n", false},
        {"closed", "exit 1\n", false},
        {"crash", "kill -SEGV $$\n", false},
        {"missing", {}, false},
    };
    QWidget window;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path(QStringLiteral("data/checkout")));
        if (!c.script.isEmpty())
            Checkout("d=$(dirname \"$0\")\nprintf '%s %s %s' \"$#\" \"$(stat -c %a \"$1\")\" \"$VOLUMBRA_LANGUAGE\" > \"$d/seen\"\n"
                     "cp \"$1\" \"$d/given\"\nsleep 0.3\n" +
                     c.script);
        bool disabled = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] { disabled = disabled || !window.isEnabled(); });
        probe.start(50);
        TfrmOrder form(*view.edit, &window);
        QByteArray comment;
        EXPECT_EQ(form.PrepareOrder(comment), c.ok);
        probe.stop();
        EXPECT_TRUE(window.isEnabled());
        EXPECT_TRUE(WorkFiles().isEmpty()) << WorkFiles().join(u' ').toStdString();
        EXPECT_TRUE(host.shown.empty());
        if (c.script.isEmpty())
            continue;
        EXPECT_TRUE(disabled);
        EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("data/seen"))), QByteArray("1 600 hebrew"));
        const QByteArray given = vtest::ReadFileBytes(Path(QStringLiteral("data/given")));
        EXPECT_TRUE(given.startsWith("[order]\r\nversion=3\r\n"));
        EXPECT_TRUE(given.contains("\r\noriginal_filename=Summer 2010.vbk\r\n"));
        if (c.ok) {
            // The comment: what the checkout left, as the archive header reads it.
            const QString text = DecipherArchiveComment(comment);
            EXPECT_TRUE(text.startsWith(QStringLiteral("[order]\r\nversion=3\r\n")));
            EXPECT_TRUE(text.endsWith(QStringLiteral("currency=ILS\r\nstatus=ok\r\n")));
        }
    }
    // A project named to end its line and confirm: still cancelled.
    view.edit->FileName = Path(QStringLiteral("x\r\nstatus=ok\r\n.vbk"));
    Checkout("exit 1\n");
    TfrmOrder form(*view.edit, &window);
    QByteArray comment;
    EXPECT_FALSE(form.PrepareOrder(comment));
}

TEST_F(OrderFlow, TheArchiveIsNamedAfterTheProjectAndTheCommentMustFit) {
    TfrmOrder form(*view.edit, nullptr);
    QStringList built;
    form.CreateArchive = [&built](TFBEdit &, const QString &name, const QByteArray &comment) {
        built << name + u' ' + QString::number(comment.size());
        return true;
    };
    QString name;
    ASSERT_TRUE(form.BuildOrderArchive(QByteArray(65535, 'a'), name));
    EXPECT_EQ(name, Path(QStringLiteral("orders/Order - Summer 2010.zuo")));
    EXPECT_EQ(built, QStringList{name + QStringLiteral(" 65535")});
    // A longer one is never cut: the order fails.
    EXPECT_FALSE(form.BuildOrderArchive(QByteArray(65536, 'a'), name));
    EXPECT_EQ(built.size(), 1);
    ASSERT_EQ(host.shown, std::vector<int>{mtError});
    EXPECT_EQ(host.texts.last(), form.Text(QStringLiteral("MsgErrorCreatingZUO")));
    form.CreateArchive = [](TFBEdit &, const QString &, const QByteArray &) { return false; };
    EXPECT_FALSE(form.BuildOrderArchive("abc", name));
    EXPECT_EQ(host.shown.size(), 2u);
}

// The real checkout on the test display, in English and Hebrew: the typed
// name and "status=ok" come back in the comment, as the archive header
// reads it.
TEST_F(OrderFlow, TheRealCheckoutConfirmsWhatTheCustomerTyped) {
    VTEST_REQUIRE_GUI();
    ASSERT_TRUE(QFile::link(QStringLiteral(CHECKOUT_PROGRAM), Path(QStringLiteral("data/checkout"))));
    // The checkout inherits the environment: the test display, not offscreen.
    std::vector<std::pair<const char *, std::optional<QByteArray>>> saved;
    for (const char *name : {"DISPLAY", "QT_QPA_PLATFORM"})
        saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    const auto restore = qScopeGuard([&saved] {
        for (const auto &[name, value] : saved)
            value ? qputenv(name, *value) : qunsetenv(name);
    });
    qputenv("DISPLAY", vtest::GuiDisplay().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QString language = CurrentLanguage();
    const auto restoreLanguage = qScopeGuard([&language] { SetCurrentLanguage(language); });
    for (const char *lang : {"english", "hebrew"}) {
        SCOPED_TRACE(lang);
        const bool hebrew = qstrcmp(lang, "hebrew") == 0;
        // The checkout is told the program's language.
        SetCurrentLanguage(QString::fromLatin1(lang));
        const QString last = hebrew ? QStringLiteral("Cohen") : QStringLiteral("Doe");
        bool typed = false;
        QTimer::singleShot(0, [&] {
            const QString w = vtest::FindWindowByTitle(hebrew ? QStringLiteral("^\u05ea\u05e9\u05dc\u05d5\u05dd")
                                                              : QStringLiteral("^Checkout"));
            if (w.isEmpty())
                return;
            for (const QString &field : {last, QStringLiteral("Anna"), QStringLiteral("Harbour Road 5"),
                                         QStringLiteral("31000"), QStringLiteral("Haifa"), QStringLiteral("Israel"),
                                         QStringLiteral("anna@example.org")}) {
                vtest::TypeText(w, field);
                vtest::Key(w, QStringLiteral("Tab"));
            }
            vtest::Screenshot(w, QStringLiteral("order-checkout-") + QLatin1String(lang));
            typed = vtest::Key(w, QStringLiteral("Return"));
        });
        TfrmOrder form(*view.edit, nullptr);
        QByteArray comment;
        EXPECT_TRUE(form.PrepareOrder(comment));
        EXPECT_TRUE(typed);
        const QString text = DecipherArchiveComment(comment);
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nlastname=") + last + QStringLiteral("\r\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("\r\noriginal_filename=Summer 2010.vbk\r\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nstatus=ok\r\n")));
        EXPECT_TRUE(WorkFiles().isEmpty());
    }
}

// A failed upload offers the tip; once ticked off, nothing more.
TEST_F(OrderFlow, AFailedUploadOffersTheTipUntilItIsTickedOff) {
    QDir().mkpath(Path(QStringLiteral("data/lang/english")));
    ASSERT_TRUE(QFile::copy(vtest::SourcePath(QStringLiteral("edition/data/lang/english/tip_notransfer.html")),
                            Path(QStringLiteral("data/lang/english/tip_notransfer.html"))));
    TfrmOrder form(*view.edit, nullptr);
    QStringList uploaded;
    form.Upload = [&uploaded](const QString &name) {
        uploaded << name;
        return false;
    };
    int shown = 0;
    for (int run = 0; run < 2; ++run) {
        QTimer::singleShot(0, [&shown] {
            if (auto *tip = qobject_cast<TfrmTips *>(QApplication::activeModalWidget())) {
                ++shown;
                tip->chkbCheck()->setChecked(true);
                tip->btClose()->click();
            }
        });
        EXPECT_FALSE(form.UploadArchive(QStringLiteral("a.zuo")));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(UserIniReadString(QStringLiteral("messages"), QStringLiteral("notransfer")), QStringLiteral("0"));
    EXPECT_EQ(uploaded, QStringList({QStringLiteral("a.zuo"), QStringLiteral("a.zuo")}));
}

} // namespace
