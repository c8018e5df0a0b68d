#include "workspace/main/main_rules.h"

#include "core/util/colors.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

int AutoSaveMinutesOf(int Setting) { return Setting >= 256 ? (Setting & 0xFF) : 0; }

bool GuiSwitchOn(const QString &Value) { return Value.trimmed() != QLatin1String("0"); }

quint32 GridColorOf(const QString &Text, int Style) {
    const quint32 colour = HexToRgb(Text, static_cast<QRgb>(clNone));
    return colour + (Style == 1 ? 0x80000000u : 0x20000000u);
}

QList<int> PagesMenuColumnStarts(int Count) {
    QList<int> starts;
    if (Count < 16)
        return starts;
    const int length = Count % 2 == 1 ? Count / 3 : Count / 2;
    // Items before count k in the menu: Insert, Delete, the separator and k counts.
    for (int k = 0; k < Count; ++k)
        if ((3 + k - 1) % (length + 1) == 0)
            starts << k;
    return starts;
}

QString UndoCaption(const QString &Caption, const QStringList &UndoNames, int Action) {
    const QString plain = Caption.section(QLatin1Char(':'), 0, 0);
    if (Action < 1 || Action > UndoNames.size() || UndoNames.at(Action - 1).isEmpty())
        return plain;
    return plain + QStringLiteral(": ") + UndoNames.at(Action - 1);
}

QString WithoutAccelerator(const QString &Caption) {
    QString out;
    out.reserve(Caption.size());
    for (qsizetype i = 0; i < Caption.size(); ++i) {
        if (Caption[i] != QLatin1Char('&')) {
            out += Caption[i];
        } else if (i + 1 < Caption.size() && Caption[i + 1] == QLatin1Char('&')) {
            out += QLatin1Char('&');
            ++i;
        }
    }
    return out;
}

QString WithProjectExtension(const QString &FileName, const QString &Extension) {
    const QFileInfo fi(FileName);
    const QString suffix = fi.suffix();
    if (suffix.isEmpty())
        return FileName + Extension;
    return FileName.left(FileName.size() - suffix.size() - 1) + Extension;
}

QString BackupFileName(const QString &Backup, const QString &ProjectFile, const QString &Unknown,
                       const QDateTime &Now, const QString &Extension) {
    const QString base = ProjectFile.isEmpty() ? Unknown : QFileInfo(ProjectFile).completeBaseName();
    return Backup + QLatin1Char('-') + base + QLatin1Char(' ') +
           Now.toString(QStringLiteral("(yyyy-MM-dd hh.mm)")) + Extension;
}

std::optional<std::pair<float, float>> ParseImportScale(const QString &Text) {
    bool okX = false, okY = false;
    const float x = Text.section(QLatin1Char(';'), 0, 0).trimmed().toFloat(&okX);
    const float y = Text.section(QLatin1Char(';'), 1, 1).trimmed().toFloat(&okY);
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y) || x <= 0 || y <= 0)
        return std::nullopt;
    return std::make_pair(x, y);
}

std::optional<double> FitViewScale(int ViewWidth, int ViewHeight, int WorkspaceWidth, int WorkspaceHeight) {
    if (WorkspaceWidth <= 0 || WorkspaceHeight <= 0)
        return std::nullopt;
    const double boxW = std::max(50, ViewWidth - 50);
    const double boxH = std::max(60, ViewHeight - 60);
    const double width = std::min(boxW, boxH * WorkspaceWidth / WorkspaceHeight);
    return width / WorkspaceWidth;
}

QString StoredField(const QString &Value, int Index) { return Value.section(QLatin1Char(';'), Index, Index); }
