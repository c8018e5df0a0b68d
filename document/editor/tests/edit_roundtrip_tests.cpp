// Edits made through the editor's public operations on a new demo book hold
// alike in the live editor, after undo and redo, and after the project is
// saved and opened again.

#include "document/editor/tests/demo_book.h"

#include "core/environment/placeholders.h"
#include "core/util/tests/qt_print.h"
#include "document/elements/background_object.h"
#include "document/elements/image_object.h"
#include "document/elements/text_object.h"
#include "document/files/project_lifecycle.h"
#include "document/model/double_page.h"
#include "document/model/object_ini_keys.h"

#include <gtest/gtest.h>

namespace {

class EditRoundTrip : public etest::DemoBookTest {
protected:
    void SetUp() override {
        DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterVirtualPath(QStringLiteral("_data"), Path(QStringLiteral("user/data")), vpCreate);
        RegisterVirtualPath(QStringLiteral("home"), Path(QStringLiteral("user/tmp")), 0);
        RegisterBackgroundObjectClass();
        RegisterImageObjectClass();
        RegisterTextObjectClass();
        TZuNewData d;
        d.ProductCode = QStringLiteral("00");
        d.Format = 210;
        d.Style = QStringLiteral("default");
        d.Pages = 12;
        ASSERT_TRUE(E().NewProject(d)) << E().LastError.toStdString();
    }

    // Saved as a single archive and opened again.
    void SaveAndReopen() {
        const QString file = Path(QStringLiteral("book.vbk"));
        ASSERT_TRUE(E().Save(file, QStringLiteral("ver2a"), QString()));
        TZuNewData d;
        d.FileName = file;
        ASSERT_TRUE(E().LoadProject(d)) << E().LastError.toStdString();
    }

    TFBObjectIni *Record(const QString &Id) {
        TFBObjectIni *r = nullptr;
        return E().FindObjectIni(Id, r) ? r : nullptr;
    }

    // The page of a record ("spread:side") and its centre on the spread.
    QString PlaceOf(const QString &Id) {
        const TFBObjectIni *r = Record(Id);
        if (!r)
            return QStringLiteral("gone");
        for (size_t i = 0; i < E().Spreads.size(); ++i) {
            const TFBSpreadPlace p = E().Spreads[i]->Place();
            if (r->Page && (r->Page == p.LeftPage || r->Page == p.RightPage)) {
                const TFBPosition pos = r->GetPosition();
                return QStringLiteral("%1:%2 %3;%4")
                    .arg(i)
                    .arg(r->Page == p.LeftPage ? QStringLiteral("left") : QStringLiteral("right"))
                    .arg(r->Page->GetOffset() + pos.X, 0, 'f', 1)
                    .arg(pos.Y, 0, 'f', 1);
            }
        }
        return QStringLiteral("nowhere");
    }

    QString NewPicture(float X, float Y, float W, float H) {
        TFBLayoutObject *p = E().ObjectAdd(otImage, PictureFile(rng_), X, Y, W, H, 0, 0);
        EXPECT_TRUE(p);
        return p ? p->Ini->Id : QString();
    }

    std::mt19937 rng_{11};
};

// A value may hold "=": the whole of it comes back from the undo and redo
// files and from the reopened project.
TEST_F(EditRoundTrip, OptionValuesKeepTheirEqualsSigns) {
    const struct {
        const char *name, *value;
    } options[] = {{"note", "a=b and c"}, {"code", "QUJD=="}, {"eq", "=x="}};
    for (const auto &o : options)
        E().SetProjectOption(QLatin1String(o.name), QLatin1String(o.value));
    const auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        for (const auto &o : options)
            EXPECT_EQ(E().GetProjectOption(QLatin1String(o.name)), QLatin1String(o.value)) << o.name;
    };
    E().Navigate(2);
    ASSERT_FALSE(NewPicture(60, 90, 40, 30).isEmpty());
    E().Undo();
    check("undone");
    E().Redo();
    check("redone");
    SaveAndReopen();
    check("reopened");
}

} // namespace
