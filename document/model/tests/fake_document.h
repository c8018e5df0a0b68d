#pragma once
// A small document for record tests: an editor that knows its pages, pages
// that own their records, and a layer that writes down what it was asked.

#include "core/environment/placeholders.h"
#include "document/elements/object_kinds.h"
#include "document/elements/layout_object.h"
#include "document/model/object_ini.h"

#include <QDir>
#include <QMap>

#include <algorithm>
#include <vector>

namespace ftest {

class FakePage;

class FakeEditor : public TFBObjectHost {
public:
    QList<TFBObjectIni *> AllRecords() const override;
    int BusyState() const override { return busy; }
    TFBWarningStates IgnoredWarnings() const override { return ignored; }
    QString GetProjectOption(const QString &Name) const override { return options.value(Name); }
    void SetProjectOption(const QString &Name, const QString &Value) override {
        if (Value.isEmpty())
            options.remove(Name);
        else
            options[Name] = Value;
    }
    void SetModified() override { ++modified; }

    std::vector<FakePage *> pages;
    int busy = 0;
    TFBWarningStates ignored = 0;
    QMap<QString, QString> options;
    int modified = 0;
};

class FakePage : public TFBObjectPage {
public:
    explicit FakePage(FakeEditor &edit, float offset = 0) : edit_(edit), offset_(offset) {
        edit_.pages.push_back(this);
    }
    ~FakePage() override {
        // Records go before the page leaves the editor, as a page's Clear does.
        while (!records_.empty())
            records_.pop_back();
        std::erase(edit_.pages, this);
    }

    QList<TFBObjectIni *> RecordList() const override {
        QList<TFBObjectIni *> out;
        for (const auto &r : records_)
            out << r.get();
        return out;
    }
    void AddRecord(std::unique_ptr<TFBObjectIni> Record) override {
        records_.push_back(std::move(Record));
    }
    std::unique_ptr<TFBObjectIni> ReleaseRecord(TFBObjectIni *Record) override {
        for (auto it = records_.begin(); it != records_.end(); ++it) {
            if (it->get() == Record) {
                std::unique_ptr<TFBObjectIni> r = std::move(*it);
                records_.erase(it);
                return r;
            }
        }
        return nullptr;
    }
    void RemoveRecord(TFBObjectIni *Record) override { ReleaseRecord(Record).reset(); }
    float GetOffset() const override { return offset_; }
    TFBSpreadPlace GetSpread() const override { return spread; }

    // A record of this page, kept in its list.
    TFBObjectIni &Add(quint8 type, const QString &id = {}, int index = -1) {
        records_.push_back(std::make_unique<TFBObjectIni>(&edit_, id, type, index, this));
        return *records_.back();
    }

    TFBSpreadPlace spread;

private:
    FakeEditor &edit_;
    float offset_;
    std::vector<std::unique_ptr<TFBObjectIni>> records_;
};

inline QList<TFBObjectIni *> FakeEditor::AllRecords() const {
    QList<TFBObjectIni *> out;
    for (const FakePage *p : pages)
        out << p->RecordList();
    return out;
}

// Two pages forming one spread.
struct FakeSpread {
    explicit FakeSpread(FakeEditor &edit, float rightOffset, int part = 2, float width = 400)
        : left(edit, 0), right(edit, rightOffset) {
        TFBSpreadPlace s{&left, &right, part, false, width};
        left.spread = s;
        right.spread = s;
    }
    FakePage left;
    FakePage right;
};

// What layers were asked, shared by all fake layers of a test.
struct LayerLog {
    QStringList calls;
    int alive = 0;
};

class FakeLayer : public TFBLayoutObject {
public:
    FakeLayer(TFBObjectHost *edit, quint8 mode, TFBObjectIni *ini, LayerLog &log)
        : TFBLayoutObject(edit, mode, ini), log_(log) {
        ++log_.alive;
    }
    ~FakeLayer() override {
        --log_.alive;
        log_.calls << QStringLiteral("destroy");
    }
    bool LoadFromIni(const QString &Params) override {
        log_.calls << QStringLiteral("load:") + Params;
        return true;
    }
    void SaveToIni() override {
        log_.calls << QStringLiteral("save");
        if (Ini)
            Ini->WriteValue(QStringLiteral("$layer"), QStringLiteral("saved"));
    }
    void FreeCachedPicture() override { log_.calls << QStringLiteral("freecache"); }
    void CopyToClipboard() override { log_.calls << QStringLiteral("copy"); }
    void PasteFromClipboard() override { log_.calls << QStringLiteral("paste"); }

private:
    LayerLog &log_;
};

// Registers {home} at a folder for the object's life; the previous folder
// (or none) comes back afterwards.
class HomeFolder {
public:
    explicit HomeFolder(const QString &path) : previous_(QStringLiteral("{home}")) {
        for (const TVirtualPath &v : VirtualPaths())
            if (v.Name == QLatin1String("home"))
                previous_ = v.Path;
        QDir().mkpath(path);
        RegisterVirtualPath(QStringLiteral("home"), path, 0);
    }
    ~HomeFolder() { RegisterVirtualPath(QStringLiteral("home"), previous_, 0); }

private:
    QString previous_;
};

// A layer class of a kind replaced for the object's life; the factory it
// had (the real one, if an earlier test registered it) comes back afterwards.
class LayerFactory {
public:
    LayerFactory(const char *name, TFBLayerFactory factory) : name_(QLatin1String(name)) {
        previous_ = FindObjectClass(name_)->Create;
        SetObjectClassFactory(name_, factory);
    }
    ~LayerFactory() { SetObjectClassFactory(name_, previous_); }
    LayerFactory(const LayerFactory &) = delete;
    LayerFactory &operator=(const LayerFactory &) = delete;

private:
    QString name_;
    TFBLayerFactory previous_ = nullptr;
};

} // namespace ftest
