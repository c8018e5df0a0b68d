// The demo edition's own content files dropped on the demo photo book: each
// record of the edition's manifest arrives on the page under the drop point
// with its drawing or text, under an id and files of its own.

#include "document/editor/tests/demo_book.h"

#include "core/environment/placeholders.h"
#include "core/util/ini_engine.h"
#include "core/util/unique_id.h"
#include "document/elements/clipart_object.h"
#include "document/elements/text_object.h"
#include "document/model/element_files.h"
#include "document/model/single_page.h"
#include "graphics/script/zu_svg.h"
#include "tests/support/test_support.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Builds on the demo spread fixture and also registers the clip art classes, because every record
// in the manifest that is not "txt" must come back as a TFBClipartObject layer.
class EditionContent : public etest::DemoSpreadTest {
protected:
    void SetUp() override {
        DemoSpreadTest::SetUp();
        // If the base set-up hit a fatal failure, such as the demo library not being built, there
        // is no book to drop content on.
        if (HasFatalFailure())
            return;
        RegisterClipartObjectClasses();
        E().PrepareTextEngine(false);
    }
};

// Each "content " section of the manifest is dropped twice on the middle spread, first on its left
// page and then on its right page; the records that arrive must match the section's "records" list
// in count, order, kind, position, text or drawing, and files.
TEST_F(EditionContent, EveryContentFileDropsItsRecordsOnEitherPage) {
    const TZuMemIniFile manifest(vtest::SourcePath(QStringLiteral("edition/content/content.ini")));
    const QString home = ElementHomeFolder();
    QStringList ids;
    int files = 0;
    for (const QString &section : manifest.ReadSections()) {
        if (!section.startsWith(QLatin1String("content ")))
            continue;
        SCOPED_TRACE(section.toStdString());
        // The target is a placeholder path; it is expanded and ".cnt" is appended to get the
        // content file.
        const QString cnt = ExpandPath(manifest.ReadString(section, QStringLiteral("target"))) + QStringLiteral(".cnt");
        ASSERT_TRUE(QFileInfo(cnt).isFile()) << cnt.toStdString();
        ++files;
        // "kind:x;y;w;h;angle:value", positions around the content's centre.
        const QStringList records =
            manifest.ReadString(section, QStringLiteral("records")).split(u'|', Qt::SkipEmptyParts);
        ASSERT_FALSE(records.isEmpty());
        for (const bool right : {false, true}) {
            SCOPED_TRACE(right ? "right page" : "left page");
            TFBSinglePage &page = right ? *S(kMiddle).Right : *S(kMiddle).Left;
            // The drop point is 10 right of the page's horizontal centre and 15 above its vertical
            // centre; x is in spread coordinates. For example, a page at offset 300 and width 300
            // gives x = 460.
            const float x = page.GetOffset() + page.Width / 2 + 10, y = page.Height / 2 - 15;
            // Records missing from this snapshot are the new ones; they are compared by index, so
            // the page's record order must follow the manifest's order.
            const QList<TFBObjectIni *> before = page.RecordList();
            ASSERT_TRUE(E().InsertContent(cnt, x, y)) << E().LastError.toStdString();
            QList<TFBObjectIni *> added;
            for (TFBObjectIni *r : page.RecordList())
                if (!before.contains(r))
                    added << r;
            ASSERT_EQ(added.size(), records.size());
            for (int i = 0; i < records.size(); ++i) {
                // For "txt:1;2;3;4;0:Hi" this gives kind "txt" and value "Hi"; the value takes
                // everything after the second colon, so it may contain colons of its own.
                const QString kind = records[i].section(u':', 0, 0), value = records[i].section(u':', 2);
                const QStringList at = records[i].section(u':', 1, 1).split(u';');
                ASSERT_EQ(at.size(), 5);
                TFBObjectIni &a = *added[i];
                SCOPED_TRACE(kind.toStdString());
                EXPECT_EQ(a.Prefix(), kind);
                EXPECT_TRUE(IsValidObjectId(a.Id));
                // Ids collect across all sections and both pages, so every single drop must
                // produce fresh ids.
                EXPECT_FALSE(ids.contains(a.Id));
                ids << a.Id;
                const TFBPosition p = a.GetPosition();
                // The stored X is relative to the page: the manifest offset plus the drop point,
                // less the page's offset on the spread.
                EXPECT_NEAR(p.X, at[0].toFloat() + x - page.GetOffset(), 0.002);
                EXPECT_NEAR(p.Y, at[1].toFloat() + y, 0.002);
                EXPECT_NEAR(p.W, at[2].toFloat(), 0.002);
                EXPECT_NEAR(p.H, at[3].toFloat(), 0.002);
                EXPECT_NEAR(p.Angle, at[4].toFloat(), 0.002);
                EXPECT_TRUE(a.CheckDataFiles(true));
                EXPECT_FALSE(ElementFiles(home, a.Id).isEmpty()) << "the files came under the new id";
                ASSERT_TRUE(a.Layer);
                // Text records must become "simple" text layers holding the manifest value; all
                // other kinds must be clip art whose drawing has a positive width.
                if (kind == QLatin1String("txt")) {
                    auto *text = dynamic_cast<TFBTextObject *>(a.Layer.get());
                    ASSERT_TRUE(text);
                    EXPECT_EQ(text->TextType, QStringLiteral("simple"));
                    EXPECT_EQ(text->Text, value);
                } else {
                    auto *clipart = dynamic_cast<TFBClipartObject *>(a.Layer.get());
                    ASSERT_TRUE(clipart);
                    ASSERT_TRUE(clipart->Clipart);
                    EXPECT_GT(clipart->Clipart->Width, 0);
                }
            }
        }
    }
    EXPECT_GE(files, 2) << "the edition ships two content files";
}

} // namespace
