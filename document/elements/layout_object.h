#pragma once
// The on-page layer of one element, base of the element kinds. A layer is
// made from its record through the kind registry and reads and writes its
// state through that record; the record is the truth and outlives it.
//
// This is the part of the layer that the record and the per-element
// callbacks call on; the drawing, geometry and mouse handling of the layer
// belong to the element units.

#include <QString>

#include <memory>

class TFBLayoutObject;
class TFBObjectHost;
class TFBObjectIni;

// The view a layer is made on (an image with its layer collection). Layers
// of the off-screen modes belong to it; the record keeps the others.
class TFBLayerImage {
public:
    virtual ~TFBLayerImage() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void AdoptLayer(std::unique_ptr<TFBLayoutObject> Layer) = 0;
};

class TFBLayoutObject {
public:
    // Mode: 0 workspace, 1 off-screen spread, 2 preview, 3 overview, 4 as 0.
    TFBLayoutObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini)
        : Edit(Edit), Ini(Ini), LayerMode(LayerMode) {}
    virtual ~TFBLayoutObject() = default;

    TFBLayoutObject(const TFBLayoutObject &) = delete;
    TFBLayoutObject &operator=(const TFBLayoutObject &) = delete;

    // Reads the element from its record; false when it could not.
    virtual bool LoadFromIni(const QString &Params) = 0;
    // Writes the element's state into its record.
    virtual void SaveToIni() = 0;
    // Stores the opacity (0..255) and writes "transparency".
    virtual void SetTransparency(int Value);
    virtual void CopyToClipboard() {}
    virtual void PasteFromClipboard() {}
    // Pictures let go of their cached renderings before their files go.
    virtual void FreeCachedPicture() {}
    // LoadFromIni("") unless an update is running.
    virtual void Reload();

    TFBObjectHost *Edit = nullptr;
    TFBObjectIni *Ini = nullptr; // not owned
    quint8 LayerMode = 0;
    int Transparency = 255;
    int UpdateLock = 0; // nesting of the element's update brackets
    // Centre in millimetres: x from the left edge of the element's page,
    // y from the top of the spread.
    float X = 0;
    float Y = 0;
};
