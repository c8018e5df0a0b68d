// Differential tests: each program under corpus/ prints the same lines when
// our interpreter runs it as when Free Pascal (Delphi mode) compiles and runs
// it. The expected output is kept beside each program, made by fpc; when fpc
// is installed the test compiles the program again and checks that too.
//   VOLUMBRA_REGENERATE_CORPUS=1 rewrites the expected files from fpc.

#include "graphics/script/pascal/pascal_script.h"
#include "graphics/script/pascal/tests/writeln_capture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString CorpusDir() {
    return vtest::SourcePath(QStringLiteral("graphics/script/pascal/tests/corpus"));
}

std::vector<std::string> CorpusPrograms() {
    std::vector<std::string> names;
    for (const QString &f :
         QDir(CorpusDir()).entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name))
        names.push_back(QFileInfo(f).completeBaseName().toStdString());
    return names;
}

QStringList Lines(const QByteArray &bytes) {
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList RunOurs(const QString &source, QString *error) {
    pascal::Script s;
    QStringList out;
    s.SetRegistration([&](pascal::Registrar &r) { pascal_test::AddWriteln(r, out); });
    s.SetSource(source);
    if (!s.Compile()) {
        *error = s.Messages().value(0).ToString();
        return out;
    }
    if (!s.Execute())
        *error = s.Messages().last().ToString();
    return out;
}

// The corpus programs have no uses clause (scripts have none); fpc gets one.
QString ForFpc(const QString &source) {
    const qsizetype end = source.indexOf(u';') + 1;
    return source.left(end) + QStringLiteral("\n{$H+}uses SysUtils, DateUtils, Variants;\n") +
           source.mid(end);
}

// A program may ask for another fpc mode in a comment: "// fpc: -Mobjfpc"
// (Free Pascal has case on strings in that mode only).
QString FpcMode(const QString &source) {
    const qsizetype at = source.indexOf(QStringLiteral("// fpc: "));
    if (at < 0)
        return QStringLiteral("-Mdelphi");
    return source.mid(at + 8, source.indexOf(u'\n', at) - at - 8).trimmed();
}

bool RunFpc(const QString &name, const QString &source, QStringList *out, QString *why) {
    QTemporaryDir dir;
    const QString file = dir.filePath(name + QStringLiteral(".pas"));
    vtest::WriteFileBytes(file, ForFpc(source).toUtf8());
    const vtest::ToolResult c =
        vtest::RunTool(QStringLiteral("fpc"),
                       {FpcMode(source), QStringLiteral("-O-"), QStringLiteral("-v0"),
                        QStringLiteral("-FE") + dir.path(), file},
                       {}, 300000, dir.path());
    const QString exe = dir.filePath(name);
    if (c.exitCode != 0 || !QFileInfo::exists(exe)) {
        *why = QString::fromUtf8(c.out + c.err);
        return false;
    }
    const vtest::ToolResult r = vtest::RunTool(exe, {}, {}, 60000, dir.path());
    *out = Lines(r.out);
    return true;
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, MatchesFreePascal) {
    const QString name = QString::fromStdString(GetParam());
    const QString source =
        QString::fromUtf8(vtest::ReadFileBytes(CorpusDir() + u'/' + name + QStringLiteral(".pas")));
    const QString expectedFile = CorpusDir() + u'/' + name + QStringLiteral(".out");
    ASSERT_FALSE(source.isEmpty());

    if (vtest::HaveTool(QStringLiteral("fpc"))) {
        QStringList fpc;
        QString why;
        ASSERT_TRUE(RunFpc(name, source, &fpc, &why)) << why.toStdString();
        if (qEnvironmentVariableIntValue("VOLUMBRA_REGENERATE_CORPUS") == 1)
            vtest::WriteFileBytes(expectedFile, (fpc.join(u'\n') + u'\n').toUtf8());
        EXPECT_EQ(Lines(vtest::ReadFileBytes(expectedFile)), fpc) << "expected output is stale";
    } else {
        std::cout << "fpc not installed: checking against the stored output only\n";
    }

    const QStringList expected = Lines(vtest::ReadFileBytes(expectedFile));
    ASSERT_FALSE(expected.isEmpty()) << "no expected output " << expectedFile.toStdString();
    QString error;
    const QStringList ours = RunOurs(source, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    for (qsizetype i = 0; i < std::max(ours.size(), expected.size()); ++i)
        EXPECT_EQ(ours.value(i).toStdString(), expected.value(i).toStdString()) << "line " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Programs, Corpus, ::testing::ValuesIn(CorpusPrograms()),
                         [](const auto &info) { return info.param; });

} // namespace
