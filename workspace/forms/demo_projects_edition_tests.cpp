// The demo projects the program installs ({data}/projects), opened as a user
// opens them: valid books of their style in which Order > Check project
// finds nothing, every element on a page the lab prints, the spine title at
// the fold, no folder of the machine that built them; and the photo book's
// cover, new or the demo book's, with its front's boxes on the front and
// the barcode area on the back in both reading directions.

#include "workspace/forms/project_check.h"

#include "core/util/tests/qt_print.h"
#include "document/editor/gui_layers.h"
#include "document/editor/tests/demo_book.h"
#include "document/files/project_lifecycle.h"
#include "document/model/tests/pages_fixture.h"
#include "platform/graphics32/image32.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

#include <gtest/gtest.h>

namespace {

class DemoProjects : public etest::DemoBookTest {
protected:
    void SetUp() override {
        folder_ = QDir::cleanPath(vtest::DataPath(QStringLiteral("projects")));
        projects_ = QDir(folder_).entryList({QStringLiteral("*.vbk")}, QDir::Files, QDir::Name);
        ASSERT_TRUE(projects_.contains(QStringLiteral("Demo book.vbk"))) << "the demo projects are not built";
        DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterVirtualPath(QStringLiteral("_data"), Path(QStringLiteral("user/data")), vpCreate);
        RegisterVirtualPath(QStringLiteral("home"), Path(QStringLiteral("user/tmp")), 0);
        RegisterVirtualPath(QStringLiteral("data"), QDir::cleanPath(vtest::DataPath(QString())), 0);
        RegisterVirtualPath(QStringLiteral("common"), ExpandPath(QStringLiteral("{libroot}/common")), 0);
        texts_ = std::make_unique<etest::DemoTexts>();
    }
    void TearDown() override {
        v_.reset();
        texts_.reset();
        DemoBookTest::TearDown();
    }
    bool Open(const QString &Name) {
        TZuNewData d;
        d.FileName = QDir(folder_).filePath(Name);
        return E().LoadProject(d);
    }
    // A new book of the start assistant's first book format.
    bool New() {
        TZuNewData d;
        d.ProductCode = QStringLiteral("00");
        d.Format = 6;
        d.FormatStr = QStringLiteral("Photo book 30 x 30 cm");
        d.Style = QStringLiteral("default");
        return E().NewProject(d);
    }
    static QString Problems(const std::vector<TCheckGroup> &Groups) {
        QStringList out;
        for (const TCheckGroup &g : Groups)
            for (const TCheckProblem &p : g.Problems)
                out << QStringLiteral("spread %1: %2 %3 problem %4")
                           .arg(g.Spread)
                           .arg(p.Record ? p.Record->Prefix() : QString(), p.Record ? p.Record->Id : QString())
                           .arg(p.Number);
        return out.join(QStringLiteral("; "));
    }

    QString folder_;
    QStringList projects_;
    std::unique_ptr<etest::DemoTexts> texts_;
};

} // namespace

TEST_F(DemoProjects, EachIsAValidBookOfItsStyleThatTheCheckFindsNothingIn) {
    // The folders of the tree the projects were made in.
    const QString built = QDir(vtest::DataPath(QStringLiteral("../.."))).canonicalPath();
    const QString sources = QDir(vtest::SourcePath(QString())).canonicalPath();
    for (const QString &name : projects_) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(Open(name)) << E().LastError.toStdString();
        EXPECT_TRUE(E().AllowedPageCounts.contains(QString::number(E().GetPageCount())))
            << E().GetPageCount() << " pages; the style allows " << E().AllowedPageCounts.join(u' ').toStdString();
        // As the check finds the book opened, and after every spread was
        // shown (its elements laid out anew).
        EXPECT_EQ(Problems(CollectSpreadProblems(E(), -1)), QString());
        for (int i = 0; i < static_cast<int>(E().Spreads.size()); ++i)
            E().Navigate(i, false);
        EXPECT_EQ(Problems(CollectSpreadProblems(E(), -1)), QString());

        // Every element on a page the lab prints, inside it.
        for (int i = 0; i < static_cast<int>(E().Spreads.size()); ++i) {
            const TFBDoublePage &spread = S(i);
            const std::vector<TFBObjectPage *> printed = CheckedPages(spread.Place());
            for (const TFBSinglePage *page : {spread.Left.get(), spread.Right.get()}) {
                const bool prints = std::find(printed.begin(), printed.end(), page) != printed.end();
                for (const TFBObjectIni *r : page->RecordList()) {
                    SCOPED_TRACE(testing::Message() << "spread " << i << " " << r->Prefix().toStdString() << " "
                                                    << r->ReadString(QStringLiteral("position")).toStdString());
                    EXPECT_TRUE(prints) << "on a page that is not printed";
                    const TFBPosition p = r->GetPosition();
                    if (r->ObjectType == otBackground || p.X == NoPosition)
                        continue;
                    EXPECT_GE(p.X - p.W / 2, -0.01f);
                    EXPECT_LE(p.X + p.W / 2, page->Width + 0.01f);
                    EXPECT_GE(p.Y - p.H / 2, -0.01f);
                    EXPECT_LE(p.Y + p.H / 2, page->Height + 0.01f);
                }
            }
        }

        // The spine at the fold.
        int spines = 0;
        for (const TFBObjectIni *r : S(0).Left->RecordList())
            if (r->ObjectType == otSpine) {
                ++spines;
                EXPECT_NEAR(r->GetPosition().X, S(0).Width / 2, 0.01);
            }
        EXPECT_EQ(spines, 1);

        // Pictures named by the installation's folders, no folder of the
        // machine that made the book anywhere in its index.
        for (const TFBObjectIni *r : E().AllRecords()) {
            const QString source = r->ReadString(QStringLiteral("source"));
            EXPECT_TRUE(source.isEmpty() || source.startsWith(u'{')) << source.toStdString();
        }
        const QString index = Path(QStringLiteral("index.dat"));
        ASSERT_TRUE(E().WriteProjectDat(index, 1));
        const QString text = QString::fromUtf8(vtest::ReadFileBytes(index));
        EXPECT_FALSE(text.contains(built)) << built.toStdString();
        EXPECT_FALSE(text.contains(sources)) << sources.toStdString();
    }
}

// The cover's front is its right half read left to right and its left half
// read right to left: a new book's picture and title boxes stand there, and
// the demo book's too, and the barcode area on the other half.
TEST_F(DemoProjects, TheCoversFrontIsTheFrontAndTheBarcodeOnTheBackInBothDirections) {
    for (const bool rtl : {false, true}) {
        for (const bool demo : {false, true}) {
            SCOPED_TRACE(testing::Message() << (demo ? "the demo book" : "a new book") << (rtl ? ", right to left" : ""));
            const ptest::RightToLeft direction(rtl);
            ASSERT_TRUE(demo ? Open(QStringLiteral("Demo book.vbk")) : New()) << E().LastError.toStdString();
            // The cover's title and its largest picture (the demo book has a
            // small one on the back).
            const float fold = S(0).Width / 2;
            QList<TFBPosition> front;
            std::optional<TFBPosition> picture;
            for (const TFBObjectIni *r : S(0).Left->RecordList()) {
                const TFBPosition p = r->GetPosition();
                if (r->ObjectType == otText)
                    front << p;
                else if (r->ObjectType == otImage && (!picture || p.W * p.H > picture->W * picture->H))
                    picture = p;
            }
            ASSERT_TRUE(picture.has_value());
            ASSERT_FALSE(front.isEmpty());
            front << *picture;
            for (const TFBPosition &p : front) {
                SCOPED_TRACE(testing::Message() << "box at " << p.X << " of " << p.W << " mm");
                if (rtl)
                    EXPECT_LE(p.X + p.W / 2, fold);
                else
                    EXPECT_GE(p.X - p.W / 2, fold);
            }

            // The barcode area painted on the cover: white on black, on the back.
            E().Navigate(0, false);
            TImage32 &view = v_->image;
            Bitmap32 buffer;
            buffer.SetSize(view.ViewportSize().width(), view.ViewportSize().height());
            buffer.Clear(0xFF000000);
            E().GuiLayers->PaintNamed(QStringLiteral("barcode"), view, buffer);
            QRectF left, right;
            const auto &entry = *E().GuiLayers->Entries().front();
            entry.ToViewRect(view, left, 0, 0, fold, S(0).Height);
            entry.ToViewRect(view, right, fold, 0, S(0).Width, S(0).Height);
            const auto whiteIn = [&](const QRectF &half) {
                int n = 0;
                const QRect r = half.toAlignedRect().intersected(QRect(0, 0, buffer.Width(), buffer.Height()));
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x)
                        n += buffer.Pixel(x, y) == 0xFFFFFFFFu;
                return n;
            };
            EXPECT_GT(whiteIn(rtl ? right : left), 0) << "on the back";
            EXPECT_EQ(whiteIn(rtl ? left : right), 0) << "on the front";
        }
    }
}
