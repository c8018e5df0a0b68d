#pragma once
// TZuSVGBuilder: the class scripts make clip art with. It assembles the XML
// text of a drawing line by line (style classes and body elements), writes
// numbers the same way under every locale, and saves the result as a clip
// file and its binary form.

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

namespace pascal {
class Registrar;
}

class TZuSVGBuilder {
public:
    // Each "%" of Format, from the left, takes the next value: whole values
    // without decimals, others with three and a full stop. Values without a
    // "%" left are dropped; "%" signs without a value stay.
    static QString FormatEx(const QString &Format, const std::vector<float> &Vars);

    void MakeBackground();
    void MakeDirect(const QString &AData);
    void MakeGroup(const QString &AClass, const QString &AData);
    void MakeGroupEnd();
    void MakeCircle(float ACX, float ACY, float AR, const QString &AClass,
                    const QString &AMoreTags);
    void MakeEllipse(float ACX, float ACY, float ARX, float ARY, const QString &AClass,
                     const QString &AMoreTags);
    void MakeLine(float AX1, float AY1, float AX2, float AY2, const QString &AClass,
                  const QString &AMoreTags);
    void MakePathDirect(const QString &APathData, const QString &AClass, const QString &AMoreTags);
    void MakePolygonDirect(const QString &APolygonData, const QString &AClass,
                           const QString &AMoreTags);
    void MakeRect(float AX, float AY, float AW, float AH, const QString &AClass,
                  const QString &AMoreTags);
    void MakeStyle(const QString &AClass, const QString &AData);
    void SetSize(float AWidth, float AHeight);

    // The whole document as SaveToFile writes it.
    QString DocumentText() const;
    // Writes AFileName + ".clp" and AFileName + ".clpc" (placeholders
    // expanded). Only inside {home}, {wtmp} or the folder of the "dst" the
    // running script was given: elsewhere EFCreateError, as for a file that
    // cannot be written. EStitchSAX when the text does not parse: then
    // nothing is written.
    void SaveToFile(const QString &AFileName) const;

    float Width = 100;
    float Height = 100;
    QStringList Body;
    QStringList Styles;

private:
    void Append(QStringList &List, const QString &Line);
    void AddElement(const char *Name, const QString &AClass, const QString &Attributes);

    qsizetype textSize_ = 0;
};

// Declares TZuSVGBuilder to the script compiler as "TZUSVGBUILDER" (parent
// "TOBJECT") with its methods bound.
void RegisterSVGBuilder(pascal::Registrar &r);
