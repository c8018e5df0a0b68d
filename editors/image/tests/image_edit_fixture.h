#pragma once
// The image editor headless on a picture element of a test document, with
// the demo edition's texts, help pages and product configuration, a user
// settings file of its own and every message answered (and written down).

#include "controls/i18n/form_language.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/tests/settings_files_test.h"
#include "core/i18n/language_file.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/ini_engine.h"
#include "document/elements/image_object.h"
#include "document/elements/tests/element_fixture.h"
#include "editors/image/frm_image_edit.h"
#include "platform/codecs/tests/image_fixtures.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

namespace ietest {

// Answers every message with Answer and keeps their texts.
class MessageLog : public TMessageDialogHost {
public:
    MessageLog() { SetMessageDialogHost(this); }
    ~MessageLog() override { SetMessageDialogHost(nullptr); }
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;
    TMessageDialogResult Run(const TMessageDialogRequest &r) override {
        texts << r.Msg;
        TMessageDialogResult out;
        out.ModalResult = answer;
        return out;
    }
    int answer = mrOk;
    QStringList texts;
};

inline QByteArray PixelBytes(const Bitmap32 &b) {
    const QImage &img = b.Image();
    return QByteArray(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes()) +
           QByteArray::number(img.width()) + 'x' + QByteArray::number(img.height());
}

// Public: the steps of table-driven tests reach the window through it.
class ImageEditorTest : public vtest::SettingsFilesTest {
public:
    void SetUp() override {
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(QFile::exists(vtest::DataPath(QStringLiteral("../volumbra.lng")))) << "the edition is not built";
        SetDefaultLanguageFileName(Path(QStringLiteral("volumbra.lng")));
        QFile::remove(DefaultLanguageFileName());
        ASSERT_TRUE(QFile::copy(vtest::DataPath(QStringLiteral("../volumbra.lng")), DefaultLanguageFileName()));
        UseSettingsFiles("[common]\r\nlanguage=english\r\n[settings]\r\nsavedialogs=1\r\n");
        ASSERT_TRUE(OpenUserSettings());
        UserSettings()->UpdateFile();
        SetLanguageIniFile(ExpandPath(QStringLiteral("{_ini}")));
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
        InstallWidgetLanguageSupport();
        RegisterVirtualPath(QStringLiteral("data"), vtest::DataPath(QString()), 0);
        RegisterVirtualPath(QStringLiteral("home"), Path(QStringLiteral("home")), vpCreate);
        RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), vpCreate);
        // The masks and frames of the demo library.
        RegisterVirtualPath(QStringLiteral("libroot"), vtest::DataPath(QStringLiteral("../lib")), 0);
        // A style loaded by an earlier test sets the pictures' defaults (a
        // frame from its library); these pictures start from none.
        savedDefaults_ = DefaultPictureSettings();
        DefaultPictureSettings() = TFBImageProperties();
        log_ = std::make_unique<MessageLog>();
    }
    void TearDown() override {
        form_.reset();
        picture_.reset();
        doc_.reset();
        log_.reset();
        SetLanguageApplier(nullptr);
        SetLanguageIniFile({});
        QFile::remove(DefaultLanguageFileName());
        SetDefaultLanguageFileName({});
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
        QLocale::setDefault(saved_);
        DefaultPictureSettings() = savedDefaults_;
        SettingsFilesTest::TearDown();
    }

    // A generated photograph (a plasma with a yellow disc and a red spot in
    // the middle, where the red-eye frame starts).
    QString Photo(int width, int height, const QString &name = QStringLiteral("photo.png")) {
        const QString file = Path(name);
        QStringList args = imgtest::PhotoArgs(width, height);
        args << QStringLiteral("-fill") << QStringLiteral("rgb(230,20,30)") << QStringLiteral("-draw")
             << QStringLiteral("circle %1,%2 %3,%2").arg(width / 2).arg(height / 2).arg(width / 2 + 8)
             << QStringLiteral("-depth") << QStringLiteral("8") << file;
        EXPECT_TRUE(imgtest::Convert(args));
        return file;
    }

    // A picture element of 80 x 60 mm holding File (none: empty) with the
    // mask or frame effect Effect, and the editor opened on it.
    TfrmImageEdit &Open(const QString &File, const TMaskFrameData &Effect = {}) {
        form_.reset();
        picture_.reset();
        doc_ = std::make_unique<eltest::ElementDocument>();
        TFBObjectIni &record = doc_->Record(otImage, QStringLiteral("100;150;80;60;0"));
        picture_ = std::make_unique<TFBImageObject>(doc_->view.edit.get(), 0, &record, doc_->Layers());
        if (!File.isEmpty()) {
            EXPECT_TRUE(picture_->AssignSource(File));
        }
        picture_->Properties.MaskFrame = Effect;
        TImageEditorContext context;
        context.Measure = 1;
        context.MeasureUnit = QStringLiteral("mm");
        form_ = std::make_unique<TfrmImageEdit>(context);
        form_->InitFromImageObject(*picture_);
        form_->resize(900, 700);
        form_->show();
        QApplication::processEvents();
        return *form_;
    }
    TfrmImageEdit &F() { return *form_; }
    Ui::TfrmImageEdit &U() { return *form_->Form(); }
    // A choice in a combo box as the user makes it.
    static void Choose(QComboBox *box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    QString Text(const char *key) const { return form_->LanguageSource()->GetTextW(QLatin1String(key)); }

    std::unique_ptr<MessageLog> log_;
    std::unique_ptr<eltest::ElementDocument> doc_;
    std::unique_ptr<TFBImageObject> picture_;
    std::unique_ptr<TfrmImageEdit> form_;

private:
    QLocale saved_;
    TFBImageProperties savedDefaults_;
};

} // namespace ietest
