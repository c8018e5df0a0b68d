// The demo edition's styles fill new spreads of every part from their
// default templates (the photo book's middle layout through its style
// script), and each spread renders to a JPEG picture that jpeginfo accepts,
// in which the backgrounds, and the photographs and texts put into the
// boxes, show; the pictures are kept beside the test screenshots for a
// person to look at.

#include "document/editor/tests/demo_texts.h"
#include "document/editor/tests/editor_fixture.h"
#include "document/files/tests/demo_requests.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "document/editor/fb_script.h"
#include "document/elements/clipart_object.h"
#include "document/elements/text_object.h"
#include "graphics/vector/svg_kinds.h"
#include "document/model/double_page.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cstdlib>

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
        ASSERT_TRUE(e.PrepareTextEngine(false));
        e.SetProjectDefaults();
        e.RunStyleScript();
        for (int part = spCover; part <= spLast; ++part)
            e.AddSpread(part, part);
    }

    // The spread as a 600 pixels wide JPEG that jpeginfo accepts, decoded;
    // kept beside the test screenshots under Name unless that is empty.
    QImage Render(TFBDoublePage &Spread, const QString &Name) {
        QString jpeg;
        Spread.RenderToJpeg(600, 90, jpeg);
        EXPECT_FALSE(jpeg.isEmpty());
        if (jpeg.isEmpty())
            return {};
        const vtest::ToolResult check = vtest::RunTool(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), jpeg});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
        const QImage image(jpeg, "JPEG");
        if (!Name.isEmpty())
            Keep(jpeg, Name);
        QFile::remove(jpeg);
        return image;
    }

    // A photograph of four colours (red, green, blue and yellow quarters).
    QString Photo() {
        QImage img(240, 160, QImage::Format_RGB32);
        const QRgb c[4] = {qRgb(220, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 220), qRgb(230, 230, 0)};
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, c[(x * 2 / img.width()) + 2 * (y * 2 / img.height())]);
        const QString file = Path(QStringLiteral("photo.jpg"));
        EXPECT_TRUE(img.save(file, "JPEG", 95));
        return file;
    }

    // A picture box takes the photograph, a text box a line, as a user
    // fills them.
    static void Fill(TFBObjectIni &Record, const QString &Photo) {
        if (Record.ObjectType != otImage && Record.ObjectType != otText)
            return;
        TFBFreeLayerImage image;
        TFBLayoutObject *layer = Record.CreateLayer(&image, 1);
        ASSERT_NE(layer, nullptr);
        if (Record.ObjectType == otImage) {
            EXPECT_TRUE(layer->AssignSource(Photo));
        } else if (auto *text = dynamic_cast<TFBTextObject *>(layer)) {
            text->SetText(QStringLiteral("Summer by the sea, 2026"), QStringLiteral("simple"));
        }
        layer->SaveToIni();
    }

    static QString Keep(const QString &jpeg, const QString &name) {
        const QString folder = vtest::BinaryPath(QStringLiteral("test-screenshots/document_tests"));
        QDir().mkpath(folder);
        const QString target = folder + u'/' + name + QStringLiteral(".jpg");
        QFile::remove(target);
        QFile::copy(jpeg, target);
        return target;
    }
};

TEST_F(DemoSpreads, EveryPartOfTheDemoFormatsFillsFromItsStyleAndRendersToJpeg) {
    VTEST_REQUIRE_TOOL("jpeginfo");
    // The element kinds and the model's texts, as the program has them.
    const etest::DemoTexts texts;
    const QString photo = Photo();
    const struct {
        qint32 product;
        int format;
        // The kinds of every part's records, left page then right page.
        const char *records[4];
    } formats[] = {
        {0, 210, {"bgd,img,txt|", "|bgd,img,txt", "bgd,img,img|bgd,img,txt", "bgd,img,txt|"}},
        {3, 240, {"bgd,img,txt|", "bgd,img,txt,cal|", "bgd,img,txt,cal|", "bgd,img,txt,cal|"}},
    };
    for (const auto &f : formats) {
        SCOPED_TRACE(f.format);
        etest::EditorView v;
        Build(v, f.product, f.format);
        ASSERT_EQ(v.edit->Spreads.size(), 4u);
        for (int part = spCover; part <= spLast; ++part) {
            SCOPED_TRACE(testing::Message() << "part " << part);
            auto &s = static_cast<TFBDoublePage &>(*v.edit->Spreads[static_cast<size_t>(part)]);
            const auto kinds = [](const TFBSinglePage &p) {
                QStringList out;
                for (const TFBObjectIni *r : p.RecordList())
                    out << r->Prefix();
                return out.join(u',');
            };
            EXPECT_EQ(kinds(*s.Left) + u'|' + kinds(*s.Right), QLatin1String(f.records[part]));
            EXPECT_FALSE(s.Thumbnail.isNull());

            // As the style leaves it: backgrounds and empty boxes, which an
            // export does not show; then a photograph and a line in the boxes.
            const QImage empty = Render(s, QString());
            for (TFBObjectIni *r : s.Left->RecordList() + s.Right->RecordList())
                Fill(*r, photo);
            const QImage filled = Render(s, QStringLiteral("spread-%1-%2").arg(f.format).arg(part));
            ASSERT_FALSE(empty.isNull());
            ASSERT_EQ(filled.size(), empty.size());
            const double scale = filled.width() / double(s.Width);
            // A calendar draws its month before anything is filled in.
            QList<QRectF> drawn;
            for (TFBObjectIni *r : s.Left->RecordList() + s.Right->RecordList())
                if (r->ObjectType == otCalendarium) {
                    const TFBPosition p = r->GetPosition();
                    const float x = r->Page->GetOffset() + p.X;
                    drawn << QRectF((x - 0.5 * p.W) * scale, (p.Y - 0.5 * p.H) * scale, p.W * scale, p.H * scale);
                }
            for (TFBObjectIni *r : s.Left->RecordList() + s.Right->RecordList()) {
                SCOPED_TRACE(r->Prefix().toStdString());
                const TFBPosition p = r->GetPosition();
                const float x = r->Page->GetOffset() + p.X;
                // The inner part of the box, clear of frames and edges.
                const QRect box = QRectF((x - 0.35 * p.W) * scale, (p.Y - 0.35 * p.H) * scale, 0.7 * p.W * scale,
                                         0.7 * p.H * scale)
                                      .toAlignedRect()
                                      .intersected(filled.rect());
                ASSERT_FALSE(box.isEmpty());
                const auto share = [&](const QImage &image, auto test) {
                    int n = 0;
                    for (int py = box.top(); py <= box.bottom(); ++py)
                        for (int px = box.left(); px <= box.right(); ++px)
                            n += test(image.pixel(px, py), px, py);
                    return double(n) / (box.width() * box.height());
                };
                if (r->ObjectType == otBackground) {
                    // A white page is white; any other background is not.
                    const bool white = r->ReadString(QStringLiteral("type")) == QLatin1String("solid") &&
                                       r->ReadString(QStringLiteral("color")).endsWith(QLatin1String("FFFFFF"));
                    const double paper = share(empty, [&](QRgb c, int px, int py) {
                        for (const QRectF &d : drawn)
                            if (d.contains(px, py))
                                return true;
                        return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245;
                    });
                    if (white)
                        EXPECT_GT(paper, 0.99);
                    else
                        EXPECT_LT(paper, 0.05) << "the background shows";
                } else if (r->ObjectType == otImage) {
                    const double red = share(filled, [](QRgb c, int, int) {
                        return qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80;
                    });
                    const double blue = share(filled, [](QRgb c, int, int) {
                        return qBlue(c) > 150 && qRed(c) < 80 && qGreen(c) < 80;
                    });
                    EXPECT_GT(red, 0.1) << "the photograph shows";
                    EXPECT_GT(blue, 0.1);
                } else if (r->ObjectType == otText) {
                    // The glyphs: pixels far from what the empty box showed.
                    const double changed = share(filled, [&](QRgb c, int px, int py) {
                        const QRgb e = empty.pixel(px, py);
                        return std::abs(qGray(c) - qGray(e)) > 40;
                    });
                    EXPECT_GT(changed * box.width() * box.height(), 40) << "the text shows";
                }
            }
        }
    }
}

} // namespace

namespace {

// The demo calendar as the start assistant asks for it (its first month
// September): a cover of its own, then the twelve months, each spread named
// after its month in the strip and drawing that month.
TEST_F(DemoSpreads, TheDemoCalendarIsACoverAndTwelveMonths) {
    const QString language = CurrentLanguage();
    const auto restore = qScopeGuard([&language] { SetCurrentLanguage(language); });
    SetCurrentLanguage(QStringLiteral("english"));
    const etest::DemoTexts texts;
    etest::EditorView v;
    TFBEdit &e = *v.edit;
    ASSERT_TRUE(e.NewProject(etest::DemoCalendarRequest(8))) << e.LastError.toStdString();
    ASSERT_EQ(e.Spreads.size(), 13u);
    EXPECT_EQ(e.GetPageCount(), 12);
    const QStringList months = {"September", "October", "November", "December", "January", "February",
                                "March",     "April",   "May",      "June",     "July",    "August"};
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        e.Navigate(i, false);
        const auto &s = static_cast<TFBDoublePage &>(*e.Spreads[static_cast<size_t>(i)]);
        QString caption;
        s.GetCaption(caption);
        QStringList titles;
        for (const TFBObjectIni *r : s.Left->RecordList() + s.Right->RecordList())
            if (r->ObjectType == otCalendarium)
                if (auto *calendar = dynamic_cast<TFBCalendariumObject *>(e.FindObjectOnSpread(r->Id)))
                    for (const auto &object : calendar->Clipart->Objects)
                        if (const auto *t = dynamic_cast<const TSVGObjectText *>(object.get());
                            t && object->StyleClass == QLatin1String("title"))
                            titles << t->Text;
        if (i == 0) {
            EXPECT_EQ(s.Part, spCover);
            EXPECT_EQ(caption, QLatin1String("Cover"));
            EXPECT_TRUE(titles.isEmpty()) << "the cover draws no month";
        } else {
            EXPECT_EQ(caption, months[i - 1]);
            EXPECT_EQ(titles, QStringList{months[i - 1] + (i < 5 ? QStringLiteral(" 2027") : QStringLiteral(" 2028"))});
        }
    }
}

} // namespace
