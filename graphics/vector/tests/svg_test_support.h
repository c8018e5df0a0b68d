#pragma once
// Shared helpers of the vector document tests.

#include "graphics/vector/svg_gdi.h"

#include <QBuffer>

namespace svgtest {

inline void Load(TSVGImage &doc, const QByteArray &xml, bool keepSource = false) {
    QBuffer b;
    b.setData(xml);
    b.open(QIODevice::ReadOnly);
    doc.LoadFromStream(b, keepSource);
}

inline QByteArray Save(TSVGImage &doc) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    doc.SaveToStream(b);
    return b.data();
}

// A document of the given body inside an svg element of 200 × 100.
inline QByteArray Svg(const QByteArray &body, const QByteArray &style = {}) {
    return "<?xml version=\"1.0\"?><svg width=\"200\" height=\"100\"><style>" + style + "</style>" +
           body + "</svg>";
}

template <class T>
T *As(TSVGImage &doc, int index) {
    return dynamic_cast<T *>(doc.ObjectAt(index));
}

// A script host that answers every expression from a table.
class TableHost : public TSVGScriptHost {
public:
    QVariant EvaluateExpression(TSVGObject *, const QString &Expr) override {
        calls << Expr;
        return answers.value(Expr);
    }
    QMap<QString, QString> answers;
    QStringList calls;
};

} // namespace svgtest
