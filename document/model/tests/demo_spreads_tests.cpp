// The demo edition's styles fill new spreads of every part from their
// default templates (the photo book's middle layout through its style
// script), and each spread renders to a JPEG picture that jpeginfo accepts;
// the pictures are kept beside the test screenshots for a person to look at.

#include "document/editor/tests/editor_fixture.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "document/editor/fb_script.h"
#include "document/model/double_page.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class DemoSpreads : public vtest::TempDirTest {
protected:
    void SetUp() override {
        const QString lib = QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib")));
        ASSERT_TRUE(QFileInfo(lib + QStringLiteral("/00/210/cover/classic_linen.data")).isFile())
            << "the demo edition is not built";
        RegisterVirtualPath(QStringLiteral("libroot"), lib, 0);
        RegisterVirtualPath(QStringLiteral("_libroot"), Path(QStringLiteral("user/lib")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_tmp"), Path(QStringLiteral("user/tmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("customlng"),
                            vtest::SourcePath(QStringLiteral("edition/program/volumbra.VLB-DEMO.lng")), 0);
    }
    void TearDown() override { RegisterVirtualPath(QStringLiteral("home"), QStringLiteral("{home}"), 0); }

    // A project of the product's format with every part, as a new project
    // makes it.
    void Build(etest::EditorView &v, qint32 product, int format) {
        TFBEdit &e = *v.edit;
        int pages = 0;
        etest::OpenFormat(e, product, format, pages);
        e.RunStyleScript();
        for (int part = spCover; part <= spLast; ++part)
            e.AddSpread(part, part);
    }

    static QString Keep(const QString &jpeg, const QString &name) {
        const QString folder = QStringLiteral(VOLUMBRA_BINARY_DIR "/test-screenshots/document_tests");
        QDir().mkpath(folder);
        const QString target = folder + u'/' + name + QStringLiteral(".jpg");
        QFile::remove(target);
        QFile::copy(jpeg, target);
        return target;
    }
};

TEST_F(DemoSpreads, EveryPartOfTheDemoFormatsFillsFromItsStyleAndRendersToJpeg) {
    VTEST_REQUIRE_TOOL("jpeginfo");
    const struct {
        qint32 product;
        int format;
        // The kinds of every part's records, left page then right page.
        const char *records[4];
    } formats[] = {
        {0, 210, {"bgd,img,txt|", "|bgd,img,txt", "bgd,img,img|bgd,img,txt", "bgd,img,txt|"}},
        {3, 240, {"bgd,img,txt|", "bgd,img,txt|", "bgd,img,txt|", "bgd,img,txt|"}},
    };
    for (const auto &f : formats) {
        SCOPED_TRACE(f.format);
        etest::EditorView v;
        Build(v, f.product, f.format);
        ASSERT_EQ(v.edit->Spreads.size(), 4u);
        for (int part = spCover; part <= spLast; ++part) {
            auto &s = static_cast<TFBDoublePage &>(*v.edit->Spreads[static_cast<size_t>(part)]);
            const auto kinds = [](const TFBSinglePage &p) {
                QStringList out;
                for (const TFBObjectIni *r : p.RecordList())
                    out << r->Prefix();
                return out.join(u',');
            };
            EXPECT_EQ(kinds(*s.Left) + u'|' + kinds(*s.Right), QLatin1String(f.records[part])) << "part " << part;
            EXPECT_FALSE(s.Thumbnail.isNull());
            QString jpeg;
            s.RenderToJpeg(600, 90, jpeg);
            ASSERT_FALSE(jpeg.isEmpty()) << "part " << part;
            const vtest::ToolResult check = vtest::RunTool(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), jpeg});
            EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
            Keep(jpeg, QStringLiteral("spread-%1-%2").arg(f.format).arg(part));
            QFile::remove(jpeg);
        }
    }
}

} // namespace
