// The template preview on packages made by zip -P with the archive
// password: the snapshots it shows and their order, what it unpacks and
// where, descriptions, and the pop-up's slideshow.

#include "workspace/forms/frm_template_preview.h"

#include "core/formats/archive_inspection.h"
#include "platform/codecs/jpeg_codec.h"
#include "workspace/tests/main_window_fixture.h"

#include <QDirIterator>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace {

// Builds password-protected packages with the external zip tool and checks what
// LoadTemplatePackage and the pop-up make of them.
class TemplatePreviewTest : public wtest::MainWindowTest {
protected:
    // A package of Files (name in the archive, bytes) zipped by zip -P;
    // empty when zip failed.
    QString Package(const QString &Name, const QList<QPair<QString, QByteArray>> &Files,
                    const QByteArray &Password = ProjectArchivePassword()) {
        // Source files are written under their archive names inside root, the folder handed to the
        // zip run.
        const QString root = Path(Name + QStringLiteral("_src"));
        QList<QByteArray> argv = {"zip", "-q", "-r", "-P", Password, (Path(Name) + QStringLiteral(".vbk")).toLocal8Bit()};
        for (const auto &[name, bytes] : Files) {
            // "aaaaaax" is renamed below to a name zip would refuse.
            QDir().mkpath(QFileInfo(root + u'/' + name).absolutePath());
            vtest::WriteFileBytes(root + u'/' + name, bytes);
            argv << name.toLocal8Bit();
        }
        const vtest::ToolResult r = vtest::RunToolWithBytes(argv, {}, root);
        // An empty result makes every caller's ASSERT_FALSE(archive.isEmpty()) stop the test.
        if (r.exitCode != 0)
            return {};
        QByteArray zip = vtest::ReadFileBytes(Path(Name) + QStringLiteral(".vbk"));
        // Both names are 15 bytes long, so replacing them in the zip's bytes keeps every header's
        // sizes and offsets valid.
        zip.replace("preview/aaaaaax", "preview/../../x");
        vtest::WriteFileBytes(Path(Name) + QStringLiteral(".vbk"), zip);
        return Path(Name) + QStringLiteral(".vbk");
    }
    static QByteArray Jpeg(int W, int H, QRgb Colour) {
        QImage image(W, H, QImage::Format_RGB32);
        image.fill(Colour);
        QByteArray out;
        EncodeJpeg(image, 90, false, out);
        return out;
    }
    // Snapshot n is 40 + n pixels wide, so the expected Largest shows which numbers were read:
    // twelve snapshots give 51x30.
    static QList<QPair<QString, QByteArray>> Snapshots(std::initializer_list<int> Numbers) {
        QList<QPair<QString, QByteArray>> files;
        for (int n : Numbers)
            files.append({QStringLiteral("preview/snapshot%1.jpg").arg(n), Jpeg(40 + n, 30, qRgb(10 * n, 0, 0))});
        return files;
    }
};

TEST_F(TemplatePreviewTest, SnapshotsInNumberOrderOnlyFromPreview) {
    VTEST_REQUIRE_TOOL("zip");
    const QString folder = ExpandPath(QStringLiteral("{wtmp}/preview"));
    auto twelve = Snapshots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // A snapshot5.jpg outside preview/ must not be extracted; if it were, the 8x8 picture would
    // overwrite the real one.
    twelve.append({QStringLiteral("snapshot5.jpg"), Jpeg(8, 8, 0)});
    auto dotdot = Snapshots({0});
    // The shown value -1 leaves the load's outcome open; only where the file lands is checked.
    dotdot.append({QStringLiteral("preview/aaaaaax"), QByteArray("outside")});
    const struct {
        const char *name;
        QList<QPair<QString, QByteArray>> files;
        int shown;
        QSize largest;
    } cases[] = {
        {"gap", Snapshots({0, 1, 3}), 2, QSize(41, 30)},
        {"one", Snapshots({0}), 1, QSize(40, 30)},
        {"twelve", twelve, 12, QSize(51, 30)},
        {"dotdot", dotdot, -1, QSize()},
        {"none", {{QStringLiteral("project.dat"), QByteArray("x")}}, 0, QSize()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = Package(QLatin1String(c.name), c.files);
        ASSERT_FALSE(archive.isEmpty());
        TTemplatePackage p;
        // "none" has no preview files at all: the load succeeds with no snapshots and an empty
        // Largest.
        const bool loaded = LoadTemplatePackage(archive, folder, p);
        // A name that climbs out is refused, or lands as its bare name.
        if (c.shown >= 0) {
            ASSERT_TRUE(loaded);
            EXPECT_EQ(p.Snapshots.size(), c.shown);
            EXPECT_EQ(p.Largest, c.largest);
        }
        // Each path must be snapshot<i>.jpg at its own index, which checks both the number order
        // and the stop at the first gap.
        for (int i = 0; i < p.Snapshots.size(); ++i)
            EXPECT_EQ(QFileInfo(p.Snapshots[i]).fileName(), QStringLiteral("snapshot%1.jpg").arg(i));
        // Nothing lands anywhere but in the folder itself.
        QDirIterator it(Path(QString()), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (QFileInfo(f).fileName() == QLatin1String("x")) {
                EXPECT_EQ(QFileInfo(f).absolutePath(), QDir(folder).absolutePath());
            }
        }
        // With folder names dropped, extraction never creates subfolders.
        EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }
}

TEST_F(TemplatePreviewTest, WrongPasswordShowsAnEmptyPreview) {
    VTEST_REQUIRE_TOOL("zip");
    const QString archive = Package(QStringLiteral("wrong"), Snapshots({0, 1}), QByteArray("not the password"));
    ASSERT_FALSE(archive.isEmpty());
    TfrmTemplatePreview preview;
    // The archive cannot be unpacked with the project password, so the load fails and leaves
    // nothing to show.
    preview.LoadArchive(archive);
    EXPECT_TRUE(preview.Package().Snapshots.isEmpty());
    // With no snapshots the timer never starts and no index is chosen.
    EXPECT_FALSE(preview.Timer()->isActive());
    EXPECT_EQ(preview.Current(), -1);
}

TEST_F(TemplatePreviewTest, SlideshowAndPlainDescription) {
    VTEST_REQUIRE_TOOL("zip");
    auto files = Snapshots({0, 1, 2});
    // Markup and an ampersand that would change if the label read the text as rich text.
    files.append({QStringLiteral("preview/description.txt"), QByteArray("<b>Summer</b> & sea")});
    const QString archive = Package(QStringLiteral("show"), files);
    ASSERT_FALSE(archive.isEmpty());
    const QString folder = ExpandPath(QStringLiteral("{wtmp}/preview"));
    {
        TfrmTemplatePreview preview;
        preview.LoadArchive(archive);
        EXPECT_TRUE(preview.Timer()->isActive());
        EXPECT_EQ(preview.Timer()->interval(), 3000);
        EXPECT_EQ(preview.Description()->text(), QStringLiteral("<b>Summer</b> & sea"));
        EXPECT_EQ(preview.Description()->textFormat(), Qt::PlainText);
        EXPECT_EQ(preview.Current(), 0);
        // Three snapshots: ticks go 1, 2 and back to 0.
        for (int expected : {1, 2, 0}) {
            preview.TimerTick();
            EXPECT_EQ(preview.Current(), expected);
        }
        // Decoded at the size shown.
        EXPECT_EQ(preview.Image()->pixmap().height(), preview.Image()->height());
        // Any click ends it.
        QTimer::singleShot(50, &preview, [&preview] {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&preview, &press);
        });
        preview.Execute();
        EXPECT_FALSE(preview.isVisible());
    }
    // Once the form is destroyed, the extracted files are gone.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace
