#include "document/editor/reading_direction.h"

#include "core/startup/environment.h"
#include "core/util/ini_engine.h"
#include "core/util/text_values.h"
#include "document/editor/fb_edit.h"
#include "document/model/object_ini.h"

QString ReadingDirection() { return RightToLeftLayout() ? QStringLiteral("rtl") : QStringLiteral("ltr"); }

bool IsReadingDirection(const QString &Name) {
    return Name.compare(QLatin1String("rtl"), Qt::CaseInsensitive) == 0 ||
           Name.compare(QLatin1String("ltr"), Qt::CaseInsensitive) == 0;
}

bool MirrorsStyleLayout(const TFBEdit &Edit) {
    if (!Edit.StyleIni)
        return false;
    const QString laidOut =
        Edit.StyleIni->ReadString(QStringLiteral("options"), QStringLiteral("direction")).trimmed();
    return IsReadingDirection(laidOut) && laidOut.compare(ReadingDirection(), Qt::CaseInsensitive) != 0;
}

QString MirroredPosition(const QString &Position, float Width) {
    TFBPosition p = TFBPosition::OfText(Position);
    // The page's centre (an empty field) stays where it is.
    if (p.X != NoPosition)
        p.X = Width - p.X;
    // No "-0" in the file.
    p.Angle = p.Angle == 0 ? 0 : -p.Angle;
    return PositionToStr(p.X, p.Y, p.W, p.H, p.Angle);
}
