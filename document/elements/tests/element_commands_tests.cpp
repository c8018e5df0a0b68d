// The per-element callbacks pass each code on to the element kind.

#include "document/elements/element_commands.h"

#include "core/util/tests/qt_print.h"
#include "document/elements/clipart_object.h"
#include "document/model/tests/fake_document.h"

#include <gtest/gtest.h>

namespace {

// Collects each overridden call as a string, in order, for comparing with a case's expected list.
class Recorder {
public:
    QStringList calls;
};

// Built with no host and no record. Each override that a command reaches writes its name and
// argument to the recorder, and SaveToIni is emptied because there is no record to write to.
class FakeClipart : public TFBClipartObject {
public:
    explicit FakeClipart(Recorder &r) : TFBClipartObject(nullptr, 0, nullptr), r_(r) {}
    bool LoadFromIni(const QString &Params) override {
        r_.calls << QStringLiteral("load:") + Params;
        return true;
    }
    void SaveToIni() override {}
    void SetTransparency(int Value) override { r_.calls << QStringLiteral("alpha:%1").arg(Value); }
    void SaveClipartData(const QString &StyleText) override { r_.calls << QStringLiteral("style:") + StyleText; }
    void ToggleMirror(int Flags) override { r_.calls << QStringLiteral("mirror:%1").arg(Flags); }

private:
    Recorder &r_;
};

// Like FakeClipart, but for page numbers; SaveClipartData records only "style", without its
// argument.
class FakePageNumber : public TFBPageNumberObject {
public:
    explicit FakePageNumber(Recorder &r) : TFBPageNumberObject(nullptr, 0, nullptr), r_(r) {}
    bool LoadFromIni(const QString &Params) override {
        r_.calls << QStringLiteral("load:") + Params;
        return true;
    }
    void SaveToIni() override {}
    void SaveClipartData(const QString &) override { r_.calls << QStringLiteral("style"); }
    void SetAlignment(int Value) override { r_.calls << QStringLiteral("align:%1").arg(Value); }
    // QString::arg prints floats without trailing zeros, so 2.5 and 3.0 give "dist:2.5:3".
    void SetDistance(float X, float Y) override { r_.calls << QStringLiteral("dist:%1:%2").arg(X).arg(Y); }
    void SetFormat(int Value) override { r_.calls << QStringLiteral("format:%1").arg(Value); }
    void SetStyle(const QString &Name) override { r_.calls << QStringLiteral("name:") + Name; }

private:
    Recorder &r_;
};

// One row: the callback, the command code, the argument bytes and the calls expected in order.
struct Case {
    TFBElementProc proc;
    quint8 code;
    const char *arg;
    QStringList expected;
};

TEST(ElementCommands, CodesReachTheKinds) {
    // Clipart: code 0 passes the number in the argument to ToggleMirror, with a non-number giving
    // 0; code 1 sets transparency, with empty meaning 255; code 2 passes the text on; code 9 does
    // nothing. The calendar callback is driven with the clipart fake: code 0 reloads with
    // "reconfig", and code 1 reads its bytes as UTF-8.
    const Case clipart[] = {
        {&ClipartCommandProc, 0, "3", {QStringLiteral("mirror:3")}},
        {&ClipartCommandProc, 0, "x", {QStringLiteral("mirror:0")}},
        {&ClipartCommandProc, 1, "128", {QStringLiteral("alpha:128")}},
        {&ClipartCommandProc, 1, "", {QStringLiteral("alpha:255")}},
        {&ClipartCommandProc, 2, "fill:#FF0000", {QStringLiteral("style:fill:#FF0000")}},
        {&ClipartCommandProc, 9, "", {}},
        {&CalendarCommandProc, 0, "", {QStringLiteral("load:reconfig")}},
        {&CalendarCommandProc, 1, "\xC3\xA4", {QStringLiteral("style:\u00E4")}},
    };
    for (const Case &c : clipart) {
        Recorder r;
        FakeClipart element(r);
        // Every callback returns true, even for an unknown code.
        EXPECT_TRUE(c.proc(&element, c.code, QByteArray(c.arg)));
        EXPECT_EQ(r.calls, c.expected) << int(c.code) << c.arg;
    }
    // Page numbers: code 0 reads "alignment;x;y", and empty gives alignment 5 with distance 0, 0.
    // Code 1 sets the format, 2 the style name, 3 does nothing, and 4 reloads with empty
    // parameters.
    const Case numbers[] = {
        {&PageNumberCommandProc, 0, "7;2.5;3", {QStringLiteral("align:7"), QStringLiteral("dist:2.5:3")}},
        {&PageNumberCommandProc, 0, "", {QStringLiteral("align:5"), QStringLiteral("dist:0:0")}},
        {&PageNumberCommandProc, 1, "4", {QStringLiteral("format:4")}},
        {&PageNumberCommandProc, 2, "roman", {QStringLiteral("name:roman")}},
        {&PageNumberCommandProc, 3, "", {}},
        {&PageNumberCommandProc, 4, "", {QStringLiteral("load:")}},
    };
    for (const Case &c : numbers) {
        Recorder r;
        FakePageNumber element(r);
        EXPECT_TRUE(c.proc(&element, c.code, QByteArray(c.arg)));
        EXPECT_EQ(r.calls, c.expected) << int(c.code) << c.arg;
    }
    // Another kind is passed over.
    Recorder r;
    FakeClipart other(r);
    // A clipart handed to the page-number callback still returns true and receives no call.
    EXPECT_TRUE(PageNumberCommandProc(&other, 1, "2"));
    EXPECT_TRUE(r.calls.isEmpty());
}

TEST(ElementCommands, DeleteObjectProcRemovesTheRecord) {
    ftest::FakeEditor edit;
    ftest::FakePage page(edit);
    ftest::LayerLog log;
    TFBObjectIni &keep = page.Add(otClipart);
    TFBObjectIni &gone = page.Add(otClipart);
    // The fake layer reports to log, so the test can see whether it was destroyed.
    gone.Layer = std::make_unique<ftest::FakeLayer>(&edit, 0, &gone, log);
    // Code 1 removes nothing: both records stay.
    EXPECT_TRUE(DeleteObjectProc(gone.Layer.get(), 1, {}));
    EXPECT_EQ(page.RecordList().size(), 2);
    // Code 0 removes the record, and with it its layer, as log.alive of 0 shows.
    EXPECT_TRUE(DeleteObjectProc(gone.Layer.get(), 0, {}));
    EXPECT_EQ(page.RecordList(), QList<TFBObjectIni *>{&keep});
    EXPECT_EQ(log.alive, 0);
}

} // namespace
