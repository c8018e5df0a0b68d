#pragma once
// An editor with one middle spread of two 200 x 300 mm pages (3 mm bleeds)
// and elements made on its view, for the element tests.

#include "document/editor/tests/editor_fixture.h"
#include "document/elements/layout_object.h"
#include "document/model/object_ini.h"

#include <QStringList>

namespace eltest {

// The base element as a kind would use it: it loads at the end of its
// constructor and writes down what scripts gave it.
class ProbeElement : public TFBLayoutObject {
public:
    ProbeElement(TFBObjectHost *edit, TFBObjectIni *ini, TLayerCollection *layers, quint8 mode = 0)
        : TFBLayoutObject(edit, mode, ini, layers) {
        LoadFromIni(QString());
    }
    void ApplyScriptResult(const QByteArray &Data) override { results << QString::fromUtf8(Data); }
    QStringList results;
};

struct ElementDocument {
    ElementDocument() {
        TFBBookPart &p = view.edit->BookFormat.Parts[2];
        p.Width = 200;
        p.Height = 300;
        p.BleedX = 3;
        p.BleedY = 3;
        view.edit->BookFormat.CenterZone = 10;
        view.edit->BookFormat.BleedDistance = 5;
        // The right page at 200 mm; the spread 400 mm wide.
        spread = &view.AddSpread(2, 200);
        view.edit->CurrentSpread = 0;
    }
    TFBObjectIni &Record(quint8 type, const QString &position, bool right = false) {
        TFBObjectIni &r = right ? spread->right.Add(type) : spread->left.Add(type);
        r.WriteValue(QStringLiteral("position"), position);
        return r;
    }
    TLayerCollection *Layers() { return &view.image.Layers(); }

    etest::EditorView view;
    etest::Spread *spread = nullptr;
};

} // namespace eltest
