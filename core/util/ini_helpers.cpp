#include "core/util/ini_helpers.h"

#include "core/util/errors.h"
#include "core/util/ini_engine.h"

#include <QFile>

#include <memory>

namespace {

// The file read for a look-up; null (logged) when it exists but cannot be read.
std::unique_ptr<TZuMemIniFile> OpenForReading(const QString &fileName) {
    try {
        return std::make_unique<TZuMemIniFile>(fileName);
    } catch (const EZuError &e) {
        qCWarning(lcIni) << e.Message();
        return nullptr;
    }
}

} // namespace

bool HasUtf16Bom(const QString &FileName) {
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(2) == QByteArray("\xFF\xFE", 2);
}

bool ReadIniBool(const QString &FileName, const QString &Section, const QString &Key) {
    const auto ini = OpenForReading(FileName);
    return ini && ini->ReadBool(Section, Key, false);
}

int ReadIniInteger(const QString &FileName, const QString &Section, const QString &Key) {
    const auto ini = OpenForReading(FileName);
    return ini ? ini->ReadInteger(Section, Key, 0) : 0;
}

QString ReadIniString(const QString &FileName, const QString &Section, const QString &Key) {
    const auto ini = OpenForReading(FileName);
    return ini ? ini->ReadString(Section, Key) : QString();
}

void ReadIniSectionValues(const QString &FileName, const QString &Section, QStringList &List) {
    List.clear();
    if (const auto ini = OpenForReading(FileName))
        List = ini->ReadSectionValues(Section);
}

void ReadIniStringList(const QString &FileName, const QString &Section, QStringList &List) {
    List.clear();
    if (const auto ini = OpenForReading(FileName))
        ReadIniStringList(*ini, Section, List);
}

void ReadIniStringList(const TZuMemIniFile &Ini, const QString &Section, QStringList &List) {
    List.clear();
    // A damaged count must not make millions of empty entries.
    const int count = std::min<qsizetype>(Ini.ReadInteger(Section, QStringLiteral("count"), 0),
                                          Ini.ReadSection(Section).size());
    for (int i = 0; i < count; ++i)
        List.append(Ini.ReadString(Section, QString::number(i)));
}

void WriteIniStringList(const QString &FileName, const QString &Section, const QStringList &List) {
    TZuMemIniFile ini(FileName);
    ini.EraseSection(Section);
    ini.WriteInteger(Section, QStringLiteral("count"), static_cast<int>(List.size()));
    for (qsizetype i = 0; i < List.size(); ++i)
        ini.WriteString(Section, QString::number(i), List[i]);
    ini.Flush();
}

void WriteIniStringW(const QString &FileName, const QString &Section, const QString &Key, const QString &Value) {
    TZuMemIniFile ini(FileName);
    ini.WriteString(Section, Key, Value);
    ini.Flush();
}

QString ReadIniTextValue(const QString &IniText, const QString &Section, const QString &Key) {
    return TZuMemIniFile::FromText(IniText)->ReadString(Section, Key);
}
